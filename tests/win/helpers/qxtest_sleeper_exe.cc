// A process that only waits, so tests can end it by its executable name.
#include <windows.h>

int main() {
  Sleep(120000);
  return 7;  // ended by itself: the test that started it did not end it
}
