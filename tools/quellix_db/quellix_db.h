// The command line of quellix-db, the database maker's tool: builds
// vizuz.dat and ignorelist.dat from JSON sources and dumps them back.
#ifndef QX_TOOLS_QUELLIX_DB_QUELLIX_DB_H_
#define QX_TOOLS_QUELLIX_DB_QUELLIX_DB_H_

#include <string>
#include <vector>

enum QuellixDbExit { kExitOk = 0, kExitRefused = 1, kExitUsage = 2 };

// Runs one command; args exclude the program name. What a dump prints goes
// to *out, a message (one line, with its newline) to *err. The codec
// libraries are bound from library_folder ("" for the program folder).
int RunQuellixDb(const std::vector<std::string>& args, std::string* out, std::string* err,
                 const std::string& library_folder = std::string());

#endif  // QX_TOOLS_QUELLIX_DB_QUELLIX_DB_H_
