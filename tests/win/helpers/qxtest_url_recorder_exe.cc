// Stands in for a browser: registered in the test prefix as the handler of
// a link's protocol, it appends the target it was given (its second
// argument) as one line to the file named by its first.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::FILE* record = std::fopen(argv[1], "ab");
  if (!record) return 1;
  std::fprintf(record, "%s\n", argv[2]);
  return std::fclose(record) == 0 ? 0 : 1;
}
