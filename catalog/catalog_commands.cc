/*
 * Maps catalog menu command ids to a page kind and a program number, and builds the server path
 * for them. The program table holds each program's two ids once. FindCatalogCommand expands it
 * into a flat static table and hands out pointers into it.
 */
#include "catalog/catalog_commands.h"

#include "res/gallimo_resource.h"

namespace {

struct ProgramCommands {
  unsigned details;
  unsigned download;
  int number;
};

// In menu order; the seventh is Quellix Free itself.
const ProgramCommands kPrograms[] = {
    {ID_CATALOG_1_DETAILS, ID_CATALOG_1_DOWNLOAD, 8},
    {ID_CATALOG_2_DETAILS, ID_CATALOG_2_DOWNLOAD, 12},
    {ID_CATALOG_3_DETAILS, ID_CATALOG_3_DOWNLOAD, 7},
    {ID_CATALOG_4_DETAILS, ID_CATALOG_4_DOWNLOAD, 11},
    {ID_CATALOG_5_DETAILS, ID_CATALOG_5_DOWNLOAD, 9},
    {ID_CATALOG_6_DETAILS, ID_CATALOG_6_DOWNLOAD, 10},
    {ID_CATALOG_QUELLIX_DETAILS, ID_CATALOG_QUELLIX_DOWNLOAD, 16},
    {ID_CATALOG_8_DETAILS, ID_CATALOG_8_DOWNLOAD, 13},
    {ID_CATALOG_9_DETAILS, ID_CATALOG_9_DOWNLOAD, 18},
    {ID_CATALOG_MORE_1_DETAILS, ID_CATALOG_MORE_1_DOWNLOAD, 14},
    {ID_CATALOG_MORE_2_DETAILS, ID_CATALOG_MORE_2_DOWNLOAD, 15},
    {ID_CATALOG_MORE_3_DETAILS, ID_CATALOG_MORE_3_DOWNLOAD, 17},
};

}  // namespace

const CatalogCommand* FindCatalogCommand(unsigned id) {
  // One entry per command, filled on first use from the program table.
  static const struct Table {
    // Two entries per program, so the size follows the program table. n never passes it, because
    // the constructor adds exactly two per row.
    CatalogCommand commands[2 * sizeof kPrograms / sizeof kPrograms[0]];
    Table() {
      size_t n = 0;
      for (const ProgramCommands& p : kPrograms) {
        commands[n++] = {p.details, CatalogPage::kDetails, p.number};
        commands[n++] = {p.download, CatalogPage::kDownload, p.number};
      }
    }
  } table;
  // A linear search where the first match wins. The table is static, so the returned pointer stays
  // valid for good.
  for (const CatalogCommand& command : table.commands)
    if (command.id == id) return &command;
  return nullptr;
}

std::string CatalogPagePath(CatalogPage page, int number) {
  const char* path = page == CatalogPage::kDetails ? "/viewprogram.php?prog=" : "/download_prog.php?id_prog=";
  return path + std::to_string(number);
}
