// Express and Deep options from a platform whose registry, folders and
// drives are set by the test (an in-memory registry and listed drives
// stand in for the system's, which the native platform does not have).
#include "scan/option_builder.h"

#include <gtest/gtest.h>

#include <map>

#include "scan/memory_registry.h"
#include "scan/process_source.h"
#include "scan/scan_platform.h"

namespace {

// A platform whose answers the test sets: an in-memory registry, special folders from a map keyed
// by CSIDL, drives as a bit mask with bit 0 for A:, and drive types from a map, any unlisted
// letter reporting 1. Directories and processes are null.
class FakePlatform : public ScanPlatform {
 public:
  RegistrySource* Registry() override { return &registry; }
  DirectorySource* Directories() override { return nullptr; }
  ProcessSource* Processes() override { return nullptr; }
  bool WindowsFolder(std::string* folder) override {
    *folder = "C:\\WINDOWS";
    return true;
  }
  bool SpecialFolder(int csidl, std::string* folder) override {
    auto it = special.find(csidl);
    if (it == special.end()) return false;
    *folder = it->second;
    return true;
  }
  uint32_t LogicalDrives() override { return drives; }
  // count guards the lookup, so operator[] never inserts a letter.
  int DriveType(char letter) override { return types.count(letter) ? types[letter] : 1; }
  int Family() override { return family; }

  MemoryRegistry registry;
  std::map<int, std::string> special;
  uint32_t drives = 0;
  std::map<char, int> types;
  // Chooses which fourth hive Deep adds, as the cases below show.
  int family = kPlatformNt;
};

// Display names in the order the builder added the roots.
std::vector<std::string> RootNames(const ScanOptions& options) {
  std::vector<std::string> names;
  for (const auto& root : options.registryRoots) names.push_back(root.displayName);
  return names;
}

// The roots Express adds, in this order; index 4 is the machine's RunServicesOnce, which the first
// test leaves out of the registry.
const char* const kExpressRoots[] = {
    "HKEY_CLASSES_ROOT\\clsid",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
};

TEST(OptionBuilderTest, ExpressTakesTheKeysThatOpenAndTheFoldersThatExist) {
  FakePlatform platform;
  // Every key but RunServicesOnce of the machine, spelled in another case.
  for (const char* root : kExpressRoots) {
    if (std::string(root).find("LOCAL_MACHINE") != std::string::npos &&
        std::string(root).find("RunServicesOnce") != std::string::npos)
      continue;
    // Stored in upper case, so a match must ignore case, while the expected names keep the
    // builder's own spelling.
    std::string upper = root;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    platform.registry.AddKey(upper);
  }
  // No local application data entry: SpecialFolder returns false for it.
  platform.special = {{kCsidlProgramFiles, "C:\\Program Files"}, {kCsidlPersonal, "C:\\Docs"}};
  ScanOptions options;
  // A stale entry the build must replace, not append to.
  options.folders = {"stale"};

  BuildExpressOptions(&platform, &options);

  std::vector<std::string> expected(std::begin(kExpressRoots), std::end(kExpressRoots));
  // Drops the machine's RunServicesOnce, the one key not added.
  expected.erase(expected.begin() + 4);
  EXPECT_EQ(RootNames(options), expected);
  for (const auto& root : options.registryRoots) EXPECT_TRUE(root.owned);
  // No local application data folder: left out, no empty entry.
  EXPECT_EQ(options.folders,
            (std::vector<std::string>{"C:\\WINDOWS", "C:\\Program Files", "C:\\Docs"}));
  EXPECT_TRUE(options.scanCookies);
  EXPECT_TRUE(options.scanMemory);
  // Eight keys are held open, one per root found, until Clear.
  EXPECT_EQ(platform.registry.OpenKeys(), 8);
  options.Clear();  // closes what the builder opened
  EXPECT_EQ(platform.registry.OpenKeys(), 0);
}

TEST(OptionBuilderTest, DeepTakesWholeHivesAndFixedDrives) {
  struct {
    int family;
    std::vector<std::string> roots;
  } cases[] = {
      {kPlatformNt,
       {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_PERFORMANCE_DATA"}},
      {kPlatformWin9x,
       {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_DYN_DATA"}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.family = c.family;
    // A: removable, C: fixed, D: CD, E: fixed, Z: network.
    platform.drives = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25);
    // Only drives of type kDriveFixed become folders, so C: and E:.
    platform.types = {{'A', 2}, {'C', kDriveFixed}, {'D', 5}, {'E', kDriveFixed}, {'Z', 4}};
    ScanOptions options;
    // The Deep build must drop these roots and close their keys, which OpenKeys of zero confirms.
    BuildExpressOptions(&platform, &options);  // replaced by the next build

    BuildDeepOptions(&platform, &options);

    EXPECT_EQ(RootNames(options), c.roots);
    // Whole hives are not owned, and no key stays open.
    for (const auto& root : options.registryRoots) EXPECT_FALSE(root.owned);
    EXPECT_EQ(options.folders, (std::vector<std::string>{"C:", "E:"}));
    EXPECT_TRUE(options.scanCookies);
    EXPECT_TRUE(options.scanMemory);
    EXPECT_EQ(platform.registry.OpenKeys(), 0);
  }
}

// The hive part of a display name matches ignoring case, and the name as given is kept; a missing
// key, an unknown hive or an empty name is refused and adds nothing.
TEST(OptionBuilderTest, RootsByDisplayName) {
  FakePlatform platform;
  platform.registry.AddKey("HKEY_LOCAL_MACHINE\\Software\\Vendor");
  ScanOptions options;
  EXPECT_TRUE(AddRegistryRoot(&platform, "hkey_local_machine\\SOFTWARE\\vendor", &options));
  EXPECT_TRUE(AddRegistryRoot(&platform, "HKEY_USERS", &options));
  EXPECT_FALSE(AddRegistryRoot(&platform, "HKEY_LOCAL_MACHINE\\Software\\Missing", &options));
  EXPECT_FALSE(AddRegistryRoot(&platform, "HKEY_NOWHERE", &options));
  EXPECT_FALSE(AddRegistryRoot(&platform, "", &options));
  EXPECT_EQ(RootNames(options), (std::vector<std::string>{"hkey_local_machine\\SOFTWARE\\vendor",
                                                          "HKEY_USERS"}));
  // Clear closes every key that AddRegistryRoot opened.
  options.Clear();
  EXPECT_EQ(platform.registry.OpenKeys(), 0);
}

}  // namespace
