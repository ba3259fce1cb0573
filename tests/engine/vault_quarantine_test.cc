/*
 * Tests the quarantine vault's on-disk layout, its parsing, its path and kind rules and its list
 * ordering, checking each result against bytes or values written out by hand. Images come from
 * QuarantineFileImage and are read back with ParseQuarantineFile, IsQuarantineHeader and
 * ReadRegistryValuePayload. Items come from MakeQuarantineItem, QuarantineItem::FromBytes or raw
 * writes to the path field. These are checked by IsPlainQuarantinePath, IsDamagedQuarantineItem
 * and SortByQuarantineKind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vault/quarantine_file.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_path.h"

namespace {

// Builds an item that the case expects to fit; a refusal is reported as a failure, but the default
// item is still returned so the caller's checks go on.
QuarantineItem Item(int kind, const std::string& path) {
  QuarantineItem item;
  EXPECT_TRUE(MakeQuarantineItem(kind, path, &item));
  return item;
}

// The bytes of a quarantine file written out by hand from its layout.
std::string ExpectedFile(const std::string& path, int kind, const std::string& payload) {
  std::string bytes;
  // Version field, the only part a reader checks before the record.
  bytes += std::string("\x00\x00\x80\x3F", 4);
  // The explicit length keeps the terminating NUL, which a plain literal would drop.
  bytes += std::string("QRTN_FILE\0", 10);
  // With the 2 bytes below, pads the header to 4 + 10 + 128 + 2 = 144 bytes.
  bytes += std::string(128, '\0');
  bytes += std::string(2, '\0');
  // Path zero-filled to a 4096-byte field, so path.size() must not exceed 4096.
  bytes += path + std::string(4096 - path.size(), '\0');
  // Kind stored as one low byte and three zero bytes, which only holds for kinds below 256.
  bytes += std::string(1, static_cast<char>(kind)) + std::string(3, '\0');
  return bytes + payload;
}

TEST(QuarantineFileTest, LayoutByteForByte) {
  struct Case {
    int kind;
    std::string path;
    std::string payload;
  };
  // The explicit length keeps the bytes after the embedded NUL; without it the string would stop
  // at "MZ\x90".
  const std::string binary("MZ\x90\x00\x03\x00\xff\xfe", 8);
  const Case cases[] = {
      {kQuarantineFile, "C:\\Program Files\\Pest\\pest.exe", binary},
      {kQuarantineModule, "C:\\WINDOWS\\system32\\hook.dll", binary + binary},
      // REG_DWORD 0x01020304
      {kQuarantineRegistryValue, "HKEY_CURRENT_USER\\Software\\Pest\\Run\\entry",
       std::string("\x04\x00\x00\x00\x04\x00\x00\x00\x04\x03\x02\x01", 12)},
      {kQuarantineRegistryKey, "HKEY_LOCAL_MACHINE\\Software\\Pest", ""},
      {kQuarantineFile, "C:\\empty.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string image = QuarantineFileImage(Item(c.kind, c.path), c.payload);
    EXPECT_EQ(ExpectedFile(c.path, c.kind, c.payload), image);
    // The payload starts right after the 144-byte header and the 4100-byte record, so a 12-byte
    // registry payload gives an image of 4244 + 12 bytes.
    EXPECT_EQ(kQuarantinePayloadOffset + c.payload.size(), image.size());

    QuarantineItem read;
    std::string_view payload;
    ASSERT_EQ(QuarantineFileStatus::kOk, ParseQuarantineFile(image, &read, &payload));
    EXPECT_EQ(c.path, read.Path());
    EXPECT_EQ(c.kind, read.kind);
    EXPECT_EQ(c.payload, payload);
  }
  // A registry payload is the type as 4 bytes, the data length as 4 bytes, then the data.
  EXPECT_EQ(std::string("\x04\x00\x00\x00\x04\x00\x00\x00\x04\x03\x02\x01", 12),
            RegistryValuePayload(4, std::string("\x04\x03\x02\x01", 4)));
}

// Only the version bytes decide whether a file is read; a changed signature still parses.
TEST(QuarantineFileTest, OnlyTheVersionDecidesWhetherAFileIsRead) {
  const std::string good = QuarantineFileImage(Item(kQuarantineFile, "C:\\a.txt"), "data");
  std::string other_signature = good;
  // Overwrites 9 of the 10 signature bytes, which sit right after the 4-byte version.
  other_signature.replace(4, 9, "SOMETHING");
  std::string version_two = good;
  // Changes only the last version byte.
  version_two[3] = 0x40;  // 2.0
  struct Case {
    const char* name;
    std::string image;
    QuarantineFileStatus status;
  };
  const Case cases[] = {
      {"good", good, QuarantineFileStatus::kOk},
      {"another signature", other_signature, QuarantineFileStatus::kOk},
      {"version 2.0", version_two, QuarantineFileStatus::kWrongVersion},
      {"empty", "", QuarantineFileStatus::kWrongVersion},
      {"header cut", good.substr(0, 143), QuarantineFileStatus::kWrongVersion},
      {"header only", good.substr(0, 144), QuarantineFileStatus::kNoRecord},
      {"record cut", good.substr(0, kQuarantinePayloadOffset - 1), QuarantineFileStatus::kNoRecord},
      {"no payload", good.substr(0, kQuarantinePayloadOffset), QuarantineFileStatus::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuarantineItem item;
    std::string_view payload;
    EXPECT_EQ(c.status, ParseQuarantineFile(c.image, &item, &payload));
    // A header counts as valid exactly when the full parse gets past the version check, even for
    // images shorter than 144 bytes.
    EXPECT_EQ(c.status != QuarantineFileStatus::kWrongVersion, IsQuarantineHeader(c.image.substr(0, 144)));
  }
}

// A payload is read only when its type, its length and all the data it declares are present. On
// failure the outputs keep their starting values.
TEST(QuarantineFileTest, RegistryValuePayloadIsReadOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::string payload;
    ValuePayloadStatus status;
    uint32_t type;
    std::string data;
  };
  const Case cases[] = {
      {"string", RegistryValuePayload(1, std::string("abc\0", 4)), ValuePayloadStatus::kOk, 1,
       std::string("abc\0", 4)},
      {"empty binary", RegistryValuePayload(3, ""), ValuePayloadStatus::kOk, 3, ""},
      {"bytes after the data", RegistryValuePayload(4, "1234") + "xx", ValuePayloadStatus::kOk, 4, "1234"},
      {"none", "", ValuePayloadStatus::kMissing, 0, ""},
      {"type only", std::string("\x01\x00\x00\x00", 4), ValuePayloadStatus::kDamaged, 0, ""},
      {"data cut", RegistryValuePayload(1, "abcdef").substr(0, 11), ValuePayloadStatus::kDamaged, 0, ""},
      {"size beyond everything", std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8), ValuePayloadStatus::kDamaged,
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t type = 0;
    std::string data;
    // "data cut" declares 6 data bytes but keeps 11 - 8 = 3 of them, and "size beyond everything"
    // declares 0xFFFFFFFF with none left, so both are damaged. Bytes past the declared data are
    // ignored.
    EXPECT_EQ(c.status, ReadRegistryValuePayload(c.payload, &type, &data));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, data);
  }
}

// The 4096-byte path field needs room for a terminator, so 4095 characters is the longest path
// accepted.
TEST(QuarantineItemTest, PathsThatDoNotFitAreRefusedWhole) {
  QuarantineItem item;
  EXPECT_TRUE(MakeQuarantineItem(kQuarantineFile, std::string(4095, 'a'), &item));
  EXPECT_EQ(4095u, item.Path().size());
  EXPECT_TRUE(item.HasWholePath());

  QuarantineItem untouched = Item(kQuarantineFile, "C:\\kept.txt");
  // Each refusal leaves the target item as it was, which the check of the kept path below
  // confirms.
  EXPECT_FALSE(MakeQuarantineItem(kQuarantineFile, std::string(4096, 'a'), &untouched));
  // A path with an embedded NUL is refused even though it is short.
  EXPECT_FALSE(MakeQuarantineItem(kQuarantineFile, std::string("C:\\a\0b", 6), &untouched));
  EXPECT_EQ("C:\\kept.txt", untouched.Path());

  // A stored record whose path fills the field has lost its end.
  std::string record(4096, 'x');
  record += std::string("\x04\x00\x00\x00", 4);
  // The stored kind field holds 4, which reads back as kQuarantineFile.
  QuarantineItem read = QuarantineItem::FromBytes(record);
  EXPECT_FALSE(read.HasWholePath());
  // With no terminator, the path reads as the whole field rather than running past it.
  EXPECT_EQ(4096u, read.Path().size());
  EXPECT_EQ(kQuarantineFile, read.kind);
}

TEST(QuarantineItemTest, KindsOfFindingsNamesAndIcons) {
  struct Case {
    int finding_kind;
    int quarantine_kind;
    const char* name;
    int icon;
  };
  const Case cases[] = {
      {0, 0, "", -1},                        // process
      {1, 1, "DLL/Object", 1},               // module
      {2, 2, "Registry Value", 5},
      {3, 3, "Registry Key", 5},
      {4, 4, "File", 2},
      {5, 0, "", -1},                        // folder
      {6, 4, "File", 2},                     // a cookie goes in as a file
      {7, 0, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding_kind);
    // Finding kinds with no quarantine kind map to 0, whose name is empty and whose icon is -1.
    int kind = QuarantineKindOfFinding(c.finding_kind);
    EXPECT_EQ(c.quarantine_kind, kind);
    EXPECT_STREQ(c.name, QuarantineKindName(kind));
    EXPECT_EQ(c.icon, QuarantineKindIcon(kind));
  }
}

// Each pass takes the first smallest kind and swaps it into place. For {file a, file b, module},
// the first swap gives {module, file b, file a}. The two files then tie, so the first of them,
// file b, stays in front.
TEST(QuarantineItemTest, SelectionSortOrdersByKindAndSwapsEqualKinds) {
  struct Case {
    std::vector<std::pair<int, std::string>> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      // A file, a key and a module, checked in that row order.
      {{{4, "file"}, {3, "key"}, {1, "module"}}, {"module", "key", "file"}},
      // The swap that brings the module forward moves the first file behind
      // the second: the sort is not stable.
      {{{4, "file a"}, {4, "file b"}, {1, "module"}}, {"module", "file b", "file a"}},
      {{{2, "value a"}, {4, "file"}, {2, "value b"}, {1, "module"}, {3, "key"}},
       {"module", "value b", "value a", "key", "file"}},
      {{}, {}},
      {{{4, "only"}}, {"only"}},
  };
  for (const Case& c : cases) {
    std::vector<QuarantineItem> items;
    for (const auto& p : c.in) items.push_back(Item(p.first, p.second));
    SortByQuarantineKind(&items);
    std::vector<std::string> order;
    for (const QuarantineItem& item : items) order.emplace_back(item.Path());
    EXPECT_EQ(c.out, order);
  }
}

}  // namespace

namespace {

// Quarantine files are outside data: only a plain place of the item's kind
// is ever restored to.
TEST(QuarantinePathTest, OnlyPlainPathsOfTheKind) {
  struct Case {
    int kind;
    const char* path;
    bool plain;
  } cases[] = {
      {kQuarantineFile, "C:\\Program Files\\App\\a.exe", true},
      {kQuarantineModule, "d:\\x.dll", true},
      {kQuarantineFile, "C:\\a\\..\\Windows\\a.exe", false},
      {kQuarantineFile, "C:\\a\\.\\a.exe", false},
      {kQuarantineFile, "C:\\..", false},
      {kQuarantineFile, "\\\\?\\C:\\a.exe", false},
      {kQuarantineFile, "\\\\.\\PhysicalDrive0", false},
      {kQuarantineFile, "\\\\server\\share\\a.exe", false},
      {kQuarantineFile, "C:\\a\\NUL", false},
      {kQuarantineFile, "C:\\a\\con.txt", false},
      {kQuarantineFile, "C:\\a\\COM1", false},
      {kQuarantineFile, "C:\\a\\console.txt", true},
      {kQuarantineFile, "C:\\a.exe:stream", false},
      {kQuarantineFile, "C:\\a/../b.exe", false},
      {kQuarantineFile, "C:\\a\\\\b.exe", false},
      {kQuarantineFile, "C:\\a\\b.exe.", false},
      {kQuarantineFile, "C:\\a\\b.exe ", false},
      {kQuarantineFile, "C:\\a\\b*.exe", false},
      {kQuarantineFile, "C:\\a\\", false},
      {kQuarantineFile, "C:a.exe", false},
      {kQuarantineFile, "1:\\a.exe", false},
      {kQuarantineFile, "a.exe", false},
      {kQuarantineFile, "", false},
      {kQuarantineFile, "C:\\a\\b\tc.exe", false},
      {kQuarantineRegistryValue, "HKEY_CURRENT_USER\\Software\\Run\\a\\b", true},
      {kQuarantineRegistryKey, "hkey_local_machine\\Software\\Evil", true},
      {kQuarantineRegistryKey, "HKEY_CURRENT_USER\\", false},
      {kQuarantineRegistryKey, "HKEY_CURRENT_USER", false},
      {kQuarantineRegistryKey, "HKLM\\Software", false},
      {kQuarantineRegistryKey, "C:\\Windows", false},
      {kQuarantineFile, "HKEY_CURRENT_USER\\Software", false},
      {0, "C:\\a.exe", false},
      {7, "C:\\a.exe", false},
  };
  // The kind and path are streamed into the failure message so a failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(c.plain, IsPlainQuarantinePath(c.kind, c.path)) << c.kind << " " << c.path;

  QuarantineItem item;
  // Making an item checks only fit, not plainness, so a ".." path is accepted here and judged only
  // when listed.
  ASSERT_TRUE(MakeQuarantineItem(kQuarantineFile, "C:\\a\\..\\b.exe", &item));
  EXPECT_TRUE(IsDamagedQuarantineItem(item));
  EXPECT_STREQ("Damaged", QuarantineListTypeName(item));
  ASSERT_TRUE(MakeQuarantineItem(kQuarantineFile, "C:\\b.exe", &item));
  EXPECT_STREQ("File", QuarantineListTypeName(item));
  // Fills every byte of the path field, leaving no terminator, which also marks the item damaged.
  std::memset(item.path, 'a', sizeof item.path);  // no terminator: cut short
  EXPECT_TRUE(IsDamagedQuarantineItem(item));
}

}  // namespace
