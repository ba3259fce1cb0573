// A stand-in web browser for tests: registered as the handler of http
// addresses, it appends the address it was asked to open to a log file.
// Command line: LOG_FILE ADDRESS
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  FILE* log = std::fopen(argv[1], "ab");
  if (!log) return 1;
  std::fprintf(log, "%s\n", argv[2]);
  std::fclose(log);
  return 0;
}
