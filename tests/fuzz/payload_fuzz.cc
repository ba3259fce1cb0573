// The payload reader and the database load over a decoded vizuz.dat payload:
// the plain reader first, then the load with its second thread placing
// index B from the back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/payload_reader.h"
#include "db/threat_database.h"

namespace {

// No registry natively: the path variables stay unset.
class NoFolders : public FolderSource {
 public:
  bool ReadString(RegistryRoot, const std::string&, const std::string&, std::string*) override { return false; }
  std::string WindowsFolder() override { return "C:\\WINDOWS"; }
  std::string SystemFolder() override { return "C:\\WINDOWS\\system32"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string payload(reinterpret_cast<const char*>(data), size);
  Payload read;
  std::string error;
  ReadPayload(payload, &read, &error);

  NoFolders folders;
  CThreatDatabase db(&folders);
  if (db.LoadPayload(payload) == 1) {
    // A loaded database answers look-ups.
    int found = 0;
    const ThreatRecord* threat = nullptr;
    db.IndexB().FindByPath("C:\\WINDOWS\\SYSTEM32\\X.DLL", "", &found, &threat);
  }
  return 0;
}
