// The catalog's command table: each menu command names one of the maker's
// programs by its catalog number and asks for its details page or download.
#ifndef QX_CATALOG_CATALOG_COMMANDS_H_
#define QX_CATALOG_CATALOG_COMMANDS_H_

#include <string>

enum class CatalogPage { kDetails, kDownload };

struct CatalogCommand {
  unsigned id;
  CatalogPage page;
  int number;  // the program's number on the maker's web site
};

// The table's entry for a command id, or null when the catalog does not
// handle it.
const CatalogCommand* FindCatalogCommand(unsigned id);

// The page's path and query on the maker's server:
// "/viewprogram.php?prog=N" or "/download_prog.php?id_prog=N".
std::string CatalogPagePath(CatalogPage page, int number);

#endif  // QX_CATALOG_CATALOG_COMMANDS_H_
