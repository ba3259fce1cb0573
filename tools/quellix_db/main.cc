// quellix-db: the database maker's console tool.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/quellix_db/quellix_db.h"

// Passes the arguments after the program name to RunQuellixDb, writes its output to standard
// output before its messages to standard error, and returns its exit code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  int rc = RunQuellixDb(args, &out, &err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return rc;
}
