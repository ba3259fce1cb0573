// The WININIT.INI reader: any text, then the store written out and read
// again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "remedy/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIniFile ini;
  ini.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  ini.AddEntry("rename", "NUL", "C:\\WINDOWS\\SYSTEM\\X.DLL");
  CIniFile again;
  again.LoadFromText(ini.ToText());
  return 0;
}
