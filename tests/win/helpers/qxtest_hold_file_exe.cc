// Holds the file named on its command line open for reading, letting others
// read it but not write, rename or delete it, until it is ended; makes
// NAME.held beside it once it has the file.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE h = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  std::string marker = std::string(argv[1]) + ".held";
  HANDLE m = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (m != INVALID_HANDLE_VALUE) CloseHandle(m);
  Sleep(120000);
  CloseHandle(h);
  return 0;
}
