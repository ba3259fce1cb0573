// Quarantine and restore over a memory Env, a memory registry and a
// recording host: every kind in and back byte for byte, and what each
// failure leaves behind.
#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/memory_registry.h"
#include "tests/engine/remedy_test_env.h"
#include "vault/quarantine_file.h"
#include "vault/quarantine_job.h"
#include "vault/registry_subtree.h"

namespace {

using remedytest::FakeHost;
using remedytest::FakeProgress;
using remedytest::MemoryEnv;

// The trailing backslash lets tests form a path inside the quarantine folder by appending a file
// name, as in kVault + "q.dat".
const char kVault[] = "C:\\Program\\Quarantine\\";
const char kValues[] = "HKEY_CURRENT_USER\\Software\\Values";

// Builds n bytes that are not plain text. With i=1 the byte is 7, and with i=256 it is
// (1792+1)&0xFF = 1. The i/256 term shifts each 256-byte block, so the data does not repeat on a
// 256-byte period. Byte 0 is a NUL, so a copy that stops at a NUL or drops bytes shows up as a
// mismatch.
std::string BinaryContent(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

QuarantineRequest Request(int kind, const std::string& path, const std::string& value_name = "") {
  QuarantineRequest request;
  // The check fails the test but still returns the request. The streamed path names the case whose
  // request could not be made.
  EXPECT_TRUE(MakeQuarantineRequest(kind, path, value_name, &request)) << path;
  return request;
}

// Builds the expected quarantine file bytes for an item apart from any job. Tests compare stored
// files with it, or plant it in the vault to be restored.
std::string Image(int kind, const std::string& path, const std::string& payload) {
  QuarantineItem item;
  MakeQuarantineItem(kind, path, &item);
  return QuarantineFileImage(item, payload);
}

class QuarantineJobTest : public ::testing::Test {
 protected:
  // Only env_ gets the vault folder here. Tests that build their own MemoryEnv add the folder
  // themselves, or leave it out on purpose.
  QuarantineJobTest() { env_.AddFolder(kVault); }

  // Each call makes a fresh job over the fixture's shared fakes. Failures, notices and host calls
  // therefore add up across jobs within one test unless a test passes its own FakeProgress or
  // FakeHost.
  QuarantineJob Job() { return QuarantineJob(&env_, &registry_, &host_, &progress_, kVault); }
  std::vector<std::string> Stored() { return env_.FilesIn(kVault); }
  // The quarantine file of an item, by its stored path.
  std::string StoredImageOf(const std::string& path) {
    for (const std::string& q : Stored()) {
      QuarantineItem item;
      std::string_view payload;
      std::string bytes = env_.Data(q);
      // Files that do not parse are skipped rather than failing here.
      if (ParseQuarantineFile(bytes, &item, &payload) == QuarantineFileStatus::kOk && item.Path() == path)
        return bytes;
    }
    // A readable marker rather than an empty string, so a failed EXPECT_EQ shows plainly that no
    // stored file held the path.
    return "<none>";
  }

  MemoryEnv env_;
  MemoryRegistry registry_;
  FakeHost host_;
  FakeProgress progress_;
};

// Requests are given in an order different from the one the job uses, so the checks below pin down
// the job's own ordering by kind.
TEST_F(QuarantineJobTest, EveryKindGoesInAndComesBackByteForByte) {
  const std::string file_bytes = BinaryContent(70000);
  env_.AddFile("C:\\pest.exe", file_bytes);
  env_.AddFile("C:\\Cookies\\user@tracker[1].txt", "id=42\n");
  env_.AddFile("C:\\hook.dll", "MZ module");
  struct Value {
    const char* name;
    uint32_t type;
    std::string data;
  };
  // The data keep their trailing and inner NULs (REG_SZ terminator, REG_MULTI_SZ double NUL) and
  // raw bytes, so the round trip is checked byte for byte. The last name holds a backslash.
  const Value values[] = {
      {"sz", kRegSz, std::string("run me\0", 7)},
      {"multi", kRegMultiSz, std::string("one\0two\0\0", 9)},
      {"dword", kRegDword, std::string("\x78\x56\x34\x12", 4)},
      {"binary", kRegBinary, std::string("\x00\xff\x10", 3)},
      {"a\\b", kRegSz, std::string("named with a backslash\0", 23)},
  };
  for (const Value& v : values) registry_.SetValue(kValues, v.name, v.data, v.type);
  // A sub-key whose value the backslash name could be taken for.
  registry_.SetValue(std::string(kValues) + "\\a", "b", "sub-key value");
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\PestKey\\Sub", "x", "y");
  const std::string pest_key_before = registry_.Dump("HKEY_CURRENT_USER\\Software\\PestKey");

  // Nine requests in all: the file, the key, the module, the five values and the cookie file. The
  // cookie path holds "@", "[" and "]".
  std::vector<QuarantineRequest> items = {
      Request(kQuarantineFile, "C:\\pest.exe"),
      Request(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\Software\\PestKey"),
      Request(kQuarantineModule, "C:\\hook.dll"),
  };
  for (const Value& v : values)
    items.push_back(Request(kQuarantineRegistryValue, std::string(kValues) + "\\" + v.name, v.name));
  items.push_back(Request(kQuarantineFile, "C:\\Cookies\\user@tracker[1].txt"));
  Job().QuarantineAll(items);

  EXPECT_TRUE(progress_.failures.empty());
  EXPECT_TRUE(host_.notices.empty());
  // The module first, then the values, the key, and the files.
  ASSERT_EQ(items.size(), progress_.items.size());
  EXPECT_EQ("C:\\hook.dll", progress_.items.front());
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\PestKey", progress_.items[items.size() - 3]);
  EXPECT_EQ("C:\\Cookies\\user@tracker[1].txt", progress_.items.back());
  EXPECT_EQ("9 of 9", progress_.counters.back());
  // Only the file copies move the bar.
  EXPECT_EQ((std::vector<int>{9, 70000, 6}), progress_.ranges);
  // The last copy ends at its full size, 6 bytes.
  EXPECT_EQ(6, progress_.positions.back());
  // The module is unregistered once, and nothing is re-registered during the quarantine.
  EXPECT_EQ((std::vector<std::string>{"unregister C:\\hook.dll"}), host_.calls);

  EXPECT_FALSE(env_.Has("C:\\pest.exe"));
  EXPECT_FALSE(env_.Has("C:\\hook.dll"));
  EXPECT_FALSE(registry_.HasKey("HKEY_CURRENT_USER\\Software\\PestKey"));
  // Every quarantined value is gone, including "a\b". The sub-key a and its value b stay, which
  // shows the backslash name was not split into sub-key a and value b.
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Values\n"
            "HKEY_CURRENT_USER\\Software\\Values\\a\n"
            "HKEY_CURRENT_USER\\Software\\Values\\a\\=b 1 sub-key value\n",
            registry_.Dump(kValues));

  // The layout byte for byte: a name holding "\" alone gets its length
  // after the data.
  ASSERT_EQ(items.size(), Stored().size());
  EXPECT_EQ(Image(kQuarantineFile, "C:\\pest.exe", file_bytes), StoredImageOf("C:\\pest.exe"));
  EXPECT_EQ(Image(kQuarantineModule, "C:\\hook.dll", "MZ module"), StoredImageOf("C:\\hook.dll"));
  EXPECT_EQ(Image(kQuarantineRegistryValue, std::string(kValues) + "\\sz", RegistryValuePayload(kRegSz, values[0].data)),
            StoredImageOf(std::string(kValues) + "\\sz"));
  // The stored value file is the plain value image followed by eight more bytes: a four-character
  // tag and a little-endian count of 3, the length of the name "a\b".
  EXPECT_EQ(Image(kQuarantineRegistryValue, std::string(kValues) + "\\a\\b",
                  RegistryValuePayload(kRegSz, values[4].data) + std::string("QXVN\x03\0\0\0", 8)),
            StoredImageOf(std::string(kValues) + "\\a\\b"));

  // A separate progress keeps the restore's failures apart from the quarantine's. host_ is shared,
  // which is why the register call is read from the back of host_.calls.
  FakeProgress back;
  QuarantineJob restore(&env_, &registry_, &host_, &back, kVault);
  // Every stored file is handed back. An empty vault afterwards shows each quarantine file is
  // deleted once its item is put back.
  restore.RestoreAll(Stored());
  EXPECT_TRUE(back.failures.empty());
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(file_bytes, env_.Data("C:\\pest.exe"));
  EXPECT_EQ("MZ module", env_.Data("C:\\hook.dll"));
  EXPECT_EQ("id=42\n", env_.Data("C:\\Cookies\\user@tracker[1].txt"));
  EXPECT_EQ("register C:\\hook.dll", host_.calls.back());
  // The key comes back whole.
  EXPECT_EQ(pest_key_before, registry_.Dump("HKEY_CURRENT_USER\\Software\\PestKey"));
  // Each value must return with the type and exact data it had, NULs included, at its original key
  // and name.
  for (const Value& v : values) {
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(registry_.GetValue(kValues, v.name, &type, &data)) << v.name;
    EXPECT_EQ(v.type, type) << v.name;
    EXPECT_EQ(v.data, data) << v.name;
  }
}

// A key's quarantine file keeps its whole subtree after the record, parents
// first in enumeration order, and the restore brings every sub-key and every
// value back with its type and data.
TEST_F(QuarantineJobTest, KeySubtreeIsKeptByteForByteAndComesBackWhole) {
  const std::string key = "HKEY_CURRENT_USER\\Software\\PestKey";
  registry_.SetValue(key, "v", std::string("\x01\0\0\0", 4), kRegDword);
  registry_.SetValue(key, "", "default", kRegSz);
  registry_.SetValue(key + "\\Sub", "a\\b", std::string("y\0", 2), kRegExpandSz);
  registry_.AddKey(key + "\\Sub\\Deep");
  registry_.SetValue(key + "\\Other", "bin", std::string("\0\xff", 2), kRegBinary);
  // Shares its first characters with the quarantined key. Its survival shows the key is removed as
  // a key, not by matching a path prefix.
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\PestKeyNext", "keep", "x");  // a sibling with the same start
  // The dump taken before is compared with the one after the restore.
  const std::string before = registry_.Dump(key);

  Job().QuarantineAll({Request(kQuarantineRegistryKey, key)});
  EXPECT_TRUE(progress_.failures.empty());
  EXPECT_FALSE(registry_.HasKey(key));
  EXPECT_TRUE(registry_.HasKey("HKEY_CURRENT_USER\\Software\\PestKeyNext"));

  // Little-endian four-byte integer: u32(3) gives "\x03\0\0\0". text() prefixes a string with its
  // length, so text("v") is u32(1) + "v".
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto text = [&](const std::string& t) { return u32(static_cast<uint32_t>(t.size())) + t; };
  // A key record holds the path relative to the quarantined key. "" stands for the key itself.
  auto k = [&](const std::string& relative) { return "K" + text(relative); };
  // A value record is its name, a four-byte type and its data, the name and data each carrying a
  // length.
  auto v = [&](const std::string& name, uint32_t type, const std::string& data) {
    return "V" + text(name) + u32(type) + text(data);
  };
  // The expected subtree starts with the tag, then the key itself and its values in the order they
  // were set here (v before the default value named ""). Sub and its value come next, then
  // Sub\Deep, then Other. Parents come before children, and Sub comes before Other although Other
  // sorts first.
  const std::string subtree = "QXKT" + k("") + v("v", kRegDword, std::string("\x01\0\0\0", 4)) +
                              v("", kRegSz, "default") + k("Sub") + v("a\\b", kRegExpandSz, std::string("y\0", 2)) +
                              k("Sub\\Deep") + k("Other") + v("bin", kRegBinary, std::string("\0\xff", 2));
  EXPECT_EQ(Image(kQuarantineRegistryKey, key, subtree), StoredImageOf(key));

  // A second job over the same fakes restores from the file alone. The registry holds nothing of
  // the key by then.
  Job().RestoreAll(Stored());
  EXPECT_TRUE(progress_.failures.empty());
  EXPECT_EQ(before, registry_.Dump(key));
  EXPECT_TRUE(Stored().empty());
  // Every key handle opened while reading, deleting and rebuilding the subtree has been closed.
  EXPECT_EQ(0, registry_.OpenKeys());
}

// A key that cannot be kept whole (too large, or with a name too long to
// read) is refused before anything of it is deleted.
TEST_F(QuarantineJobTest, KeysThatCannotBeKeptWholeStay) {
  // Each case adds one sub-key that stops the key from being kept. In the first, the value's data
  // alone is kMaxKeySubtreeBytes bytes, so the record overhead pushes the subtree past the limit.
  // The other two use a sub-key name or a value name longer than the key can be read with.
  struct Case {
    const char* what;
    std::string sub_key;
    std::string value_name;
    size_t data_size;
  } cases[] = {
      {"too large", "Sub", "big", kMaxKeySubtreeBytes},
      {"a sub-key name too long to read", std::string(255, 'k'), "v", 1},
      {"a value name too long to read", "Sub", std::string(300, 'n'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh registry but shares env_. The empty vault after each case shows no
    // quarantine file was written, not even a partial one.
    MemoryRegistry registry;
    const std::string key = "HKEY_CURRENT_USER\\Software\\Big";
    registry.SetValue(key, "first", "x");
    registry.SetValue(key + "\\" + c.sub_key, c.value_name, std::string(c.data_size, 'd'), kRegBinary);
    const std::string before = registry.Dump(key);
    FakeProgress progress;
    QuarantineJob job(&env_, &registry, &host_, &progress, kVault);
    job.QuarantineAll({Request(kQuarantineRegistryKey, key)});
    EXPECT_EQ((std::vector<std::string>{key}), progress.failures);
    // An identical dump shows the refusal came before any deletion, the "first" value included.
    EXPECT_EQ(before, registry.Dump(key));
    EXPECT_TRUE(Stored().empty());
  }
}

// A key's file with a damaged subtree is never half restored, and one the
// registry refuses keeps its file.
TEST_F(QuarantineJobTest, DamagedOrRefusedSubtreesKeepTheirFiles) {
  const std::string key = "HKEY_CURRENT_USER\\Software\\PestKey";
  registry_.SetValue(key + "\\Sub", "x", "y");
  // A genuine key image is made first so the damaged cases can be cut from real bytes. The stored
  // file is then deleted so the vault holds only what each case plants.
  Job().QuarantineAll({Request(kQuarantineRegistryKey, key)});
  ASSERT_EQ(1u, Stored().size());
  const std::string whole = env_.Data(Stored()[0]);
  env_.RemoveFile(Stored()[0], nullptr);

  // A sub-key record whose relative name starts with "..". The check on Software\Ev below shows no
  // key outside the quarantined one is created.
  std::string climbing = Image(kQuarantineRegistryKey, key, std::string("QXKT") + "K" + std::string("\x06\0\0\0", 4) + "..\\Ev");
  // The "cut in a length" case stops at payload offset + 6. That is the four tag bytes, the "K",
  // and one of the four length bytes of the first record. "value before any key" is the tag, then
  // a V record with empty name, zero type and empty data (4+4+4 = 12 zero bytes) before any K
  // record.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in a value", whole.substr(0, whole.size() - 2)},
      {"cut in a length", whole.substr(0, kQuarantinePayloadOffset + 6)},
      {"no tag", Image(kQuarantineRegistryKey, key, "QXK")},
      {"value before any key", Image(kQuarantineRegistryKey, key, std::string("QXKTV") + std::string(12, '\0'))},
      {"a path that climbs out", climbing},
      {"too large", whole + std::string(kMaxKeySubtreeBytes, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses one file name and removes it at the end of its pass, so the cases do not
    // see each other's files.
    const std::string q = std::string(kVault) + "damaged.dat";
    env_.AddFile(q, c.bytes);
    FakeProgress progress;
    QuarantineJob job(&env_, &registry_, &host_, &progress, kVault);
    job.RestoreAll({q});
    EXPECT_EQ((std::vector<std::string>{key}), progress.failures);
    // No key, not even an empty one, is left after a damaged subtree, whichever record the damage
    // is in.
    EXPECT_FALSE(registry_.HasKey(key));
    EXPECT_FALSE(registry_.HasKey("HKEY_CURRENT_USER\\Software\\Ev"));
    EXPECT_TRUE(env_.Has(q));
    env_.RemoveFile(q, nullptr);
  }

  // Protecting the parent makes the registry refuse to create PestKey even though the file is
  // whole.
  registry_.AddKey("HKEY_CURRENT_USER\\Software");
  registry_.Protect("HKEY_CURRENT_USER\\Software");
  env_.AddFile(std::string(kVault) + "whole.dat", whole);
  Job().RestoreAll({std::string(kVault) + "whole.dat"});
  // progress_ had no failures from the earlier quarantine, so this single entry is the refused
  // restore.
  EXPECT_EQ((std::vector<std::string>{key}), progress_.failures);
  EXPECT_TRUE(env_.Has(std::string(kVault) + "whole.dat"));
}

// Quarantine files written before names and subtrees were kept: a value's
// path is split at the last "\", and a key comes back empty, as they always
// did.
TEST_F(QuarantineJobTest, OldFilesRestoreAsBefore) {
  // A value record whose payload has no name part. The restore splits the path at its last
  // backslash, giving key Values\Run and value x.
  env_.AddFile(std::string(kVault) + "old.dat",
               Image(kQuarantineRegistryValue, std::string(kValues) + "\\Run\\x", RegistryValuePayload(kRegSz, "d")));
  // A key's file from before subtrees were kept: the key comes back empty.
  env_.AddFile(std::string(kVault) + "oldkey.dat", Image(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\Software\\Old", ""));
  Job().RestoreAll({std::string(kVault) + "old.dat", std::string(kVault) + "oldkey.dat"});
  // The dump holds the key line alone: no values and no sub-keys.
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Old\n", registry_.Dump("HKEY_CURRENT_USER\\Software\\Old"));
  uint32_t type;
  std::string data;
  EXPECT_TRUE(registry_.GetValue(std::string(kValues) + "\\Run", "x", &type, &data));
  EXPECT_EQ("d", data);
  EXPECT_TRUE(Stored().empty());
}

// Each request meets a different obstacle: a missing file, a file held open, an unreadable file, a
// value that does not exist, a protected value, a hive root with no sub-key, and an unknown hive.
// fine.exe is the only item that should go in.
TEST_F(QuarantineJobTest, ItemsThatCannotGoInStayWhole) {
  env_.AddFile("C:\\held.exe", "held open");
  env_.Hold("C:\\held.exe");
  env_.AddFile("C:\\unreadable.exe", "bad sectors");
  env_.MakeUnreadable("C:\\unreadable.exe");
  env_.AddFile("C:\\fine.exe", "fine");
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\Locked", "v", "x");
  registry_.Protect("HKEY_CURRENT_USER\\Software\\Locked");
  std::vector<QuarantineRequest> items = {
      Request(kQuarantineFile, "C:\\missing.exe"),
      Request(kQuarantineFile, "C:\\held.exe"),
      Request(kQuarantineFile, "C:\\unreadable.exe"),
      Request(kQuarantineFile, "C:\\fine.exe"),
      Request(kQuarantineRegistryValue, std::string(kValues) + "\\NoSuchValue"),
      Request(kQuarantineRegistryValue, "HKEY_CURRENT_USER\\Software\\Locked\\v"),
      Request(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\"),
      Request(kQuarantineRegistryKey, "HKEY_NOWHERE\\Key"),
  };
  Job().QuarantineAll(items);
  // Failures come in the order the job takes items by kind: values, then keys, then files. Within
  // a kind they keep request order.
  EXPECT_EQ((std::vector<std::string>{std::string(kValues) + "\\NoSuchValue",
                                      "HKEY_CURRENT_USER\\Software\\Locked\\v", "HKEY_CURRENT_USER\\",
                                      "HKEY_NOWHERE\\Key", "C:\\missing.exe", "C:\\held.exe",
                                      "C:\\unreadable.exe"}),
            progress_.failures);
  // The held file could be copied but not deleted. Its original is intact and, as the loop below
  // shows, its copy stays in the vault.
  EXPECT_EQ("held open", env_.Data("C:\\held.exe"));
  EXPECT_EQ("bad sectors", env_.Data("C:\\unreadable.exe"));
  EXPECT_FALSE(env_.Has("C:\\fine.exe"));
  uint32_t type;
  std::string data;
  EXPECT_TRUE(registry_.GetValue("HKEY_CURRENT_USER\\Software\\Locked", "v", &type, &data));
  // The held file keeps its complete copy; the locked value, which could
  // not be deleted after, is never copied.
  std::vector<std::string> kept;
  for (const std::string& q : Stored()) {
    QuarantineItem item;
    std::string_view payload;
    std::string bytes = env_.Data(q);
    // Every file left in the vault must be a complete, parseable quarantine file.
    ASSERT_EQ(QuarantineFileStatus::kOk, ParseQuarantineFile(bytes, &item, &payload));
    kept.emplace_back(item.Path());
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ((std::vector<std::string>{"C:\\fine.exe", "C:\\held.exe"}), kept);
}

// No quarantine folder, or a disk that fills while writing: nothing is
// left behind and the original stays as it was.
TEST_F(QuarantineJobTest, RefusedWritesLeaveTheOriginal) {
  const std::string bytes = BinaryContent(5000);
  // The full size of the value's quarantine file: the header plus its payload.
  const size_t value_file = kQuarantinePayloadOffset + RegistryValuePayload(kRegSz, "x").size();
  // The budget is the number of bytes the disk takes, and -1 sets no limit. The value is taken
  // before the file. With 100 bytes, even the value's file does not fit. The third budget fits the
  // whole value file, the file image's header and 1000 of the 5000 content bytes, so only the
  // file's copy runs out.
  struct Case {
    const char* what;
    long long budget;
    bool vault;
    bool value_stays;
  } cases[] = {
      {"no quarantine folder", -1, false, true},
      {"full at once", 100, true, true},
      {"full during the file's copy", static_cast<long long>(value_file + kQuarantinePayloadOffset + 1000), true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env;
    MemoryRegistry registry;
    if (c.vault) env.AddFolder(kVault);
    env.AddFile("C:\\big.bin", bytes);
    registry.SetValue(kValues, "v", "x");
    env.write_budget = c.budget;
    FakeProgress progress;
    QuarantineJob job(&env, &registry, &host_, &progress, kVault);
    job.QuarantineAll({Request(kQuarantineFile, "C:\\big.bin"),
                       Request(kQuarantineRegistryValue, std::string(kValues) + "\\v")});
    std::vector<std::string> failures = {"C:\\big.bin"};
    // When the value could not go in, its failure comes first because values are taken before
    // files.
    if (c.value_stays) failures.insert(failures.begin(), std::string(kValues) + "\\v");
    EXPECT_EQ(failures, progress.failures);
    EXPECT_EQ(bytes, env.Data("C:\\big.bin"));
    // Only the value's complete file may be in the vault. A file copy that ran out of space leaves
    // nothing behind.
    EXPECT_EQ(c.value_stays ? 0u : 1u, env.FilesIn(kVault).size());
    uint32_t type;
    std::string data;
    EXPECT_EQ(c.value_stays, registry.GetValue(kValues, "v", &type, &data));
  }
}

TEST_F(QuarantineJobTest, CancelDuringACopyLeavesNoFileAndTheOriginal) {
  const std::string bytes = BinaryContent(1 << 20);
  env_.AddFile("C:\\big.bin", bytes);
  env_.AddFile("C:\\after.txt", "later");
  // The bar first moves during the copy of big.bin, so the cancel lands partway through the first
  // item.
  progress_.cancel_at = 1;  // the first time the bar moves
  Job().QuarantineAll({Request(kQuarantineFile, "C:\\big.bin"), Request(kQuarantineFile, "C:\\after.txt")});
  EXPECT_TRUE(progress_.failures.empty());  // a cancelled item is no failure to report
  // Only big.bin was begun. after.txt was never started.
  EXPECT_EQ(1u, progress_.items.size());
  // The partial copy of big.bin was removed from the vault.
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(bytes, env_.Data("C:\\big.bin"));
  EXPECT_EQ("later", env_.Data("C:\\after.txt"));
}

// A restore never overwrites what the user has since put at the path
// without asking (No is the default, and keeps both), never writes through
// a link on the way, and leaves no half file when it fails.
TEST_F(QuarantineJobTest, RestoreAsksBeforeReplacingAndNeverWritesThroughALink) {
  // C:\Linked is a link standing where a folder on the way to the target would be.
  // C:\Docs\linkfile is a link at the target itself. A budget of 3 bytes is too small for the
  // 19-byte payload, so the last case shows that a confirmed replacement still keeps the user's
  // file when the write fails.
  struct Case {
    const char* what;
    std::string target;
    bool user_file;            // a file of the user's is at the target
    std::deque<bool> answers;  // to the question, if asked
    long long budget;          // bytes the disk takes
    bool restored;
    bool asked;
  } cases[] = {
      {"free path", "C:\\Docs\\a.txt", false, {}, -1, true, false},
      {"user's file, default No", "C:\\Docs\\a.txt", true, {}, -1, false, true},
      {"user's file, Yes", "C:\\Docs\\a.txt", true, {true}, -1, true, true},
      {"a link on the way", "C:\\Linked\\a.txt", false, {}, -1, false, false},
      {"a link at the path", "C:\\Docs\\linkfile", false, {}, -1, false, false},
      {"disk full, user's file, Yes", "C:\\Docs\\a.txt", true, {true}, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env;
    env.AddFolder(kVault);
    env.AddFolder("C:\\Docs");
    env.AddLink("C:\\Linked");
    env.AddLink("C:\\Docs\\linkfile");
    if (c.user_file) env.AddFile(c.target, "the user's own");
    const std::string q = std::string(kVault) + "q.dat";
    env.AddFile(q, Image(kQuarantineFile, c.target, "from the quarantine"));
    env.write_budget = c.budget;
    FakeHost host;
    // An empty deque leaves the host to give its default answer, which is No.
    host.confirmations = c.answers;
    FakeProgress progress;
    QuarantineJob job(&env, &registry_, &host, &progress, kVault);
    job.RestoreAll({q});

    // An item counts as restored only when no failure was reported and its quarantine file is
    // gone. Otherwise the quarantine file stays.
    EXPECT_EQ(c.restored, progress.failures.empty());
    EXPECT_EQ(!c.restored, env.Has(q));
    // The question is asked only when a user file is at the target, and exactly once. A link on
    // the way or at the path fails without asking.
    EXPECT_EQ(c.asked ? std::vector<std::string>{"Quellix Free|a.txt already exists. Do you want to replace it with "
                                                 "the item from the quarantine?|yes/no"}
                      : std::vector<std::string>{},
              host.notices);
    if (c.restored) {
      EXPECT_EQ("from the quarantine", env.Data(c.target));
    } else if (c.user_file) {
      EXPECT_EQ("the user's own", env.Data(c.target));
    } else if (c.target != "C:\\Docs\\linkfile") {
      EXPECT_FALSE(env.Has(c.target));
    }
    // Nothing but the item (and the link) is left in its folder.
    std::vector<std::string> left = env.FilesIn("C:\\Docs");
    // The count is 1 only for the restored item or the user's own file. The link-at-path case
    // counts 0, so links are not among the files listed, and no partial or temporary file is left.
    EXPECT_EQ(c.restored || c.user_file ? 1u : 0u, left.size());
  }
}

// A record changed to point elsewhere than a plain place is never followed.
TEST_F(QuarantineJobTest, RecordsWithPathsThatAreNotPlainAreNeverRestored) {
  env_.AddFolder("C:\\Docs");
  env_.AddFolder("C:\\Windows");
  // The paths hold "..", a "\\?\" prefix, a UNC share, and the device name NUL. Each points
  // outside a plain drive path.
  const std::string paths[] = {"C:\\Docs\\..\\Windows\\evil.dll", "\\\\?\\C:\\Windows\\evil.dll",
                               "\\\\server\\share\\evil.dll", "C:\\Docs\\NUL"};
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    // Quarantine file names follow the index: 0.dat, 1.dat, and so on.
    files.push_back(std::string(kVault) + std::to_string(files.size()) + ".dat");
    env_.AddFile(files.back(), Image(kQuarantineFile, path, "payload"));
  }
  files.push_back(std::string(kVault) + "key.dat");
  // A key record naming only a hive root, with no key under it.
  env_.AddFile(files.back(), Image(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\", ""));
  Job().RestoreAll(files);
  EXPECT_EQ(files.size(), progress_.failures.size());
  for (const std::string& q : files) EXPECT_TRUE(env_.Has(q)) << q;
  EXPECT_TRUE(env_.FilesIn("C:\\Windows").empty());
  EXPECT_TRUE(env_.FilesIn("C:\\Docs").empty());
  // No question is asked about any of them; they fail before the target is looked at.
  EXPECT_TRUE(host_.notices.empty());
}

// A cancel stops a restore within its copy: the item stays in the
// quarantine, nothing of it is left at its place, and no later item is
// begun.
TEST_F(QuarantineJobTest, CancelDuringARestoreKeepsTheQuarantineFile) {
  const std::string bytes = BinaryContent(1 << 20);
  env_.AddFolder("C:\\Docs");
  env_.AddFile(std::string(kVault) + "big.dat", Image(kQuarantineFile, "C:\\Docs\\big.bin", bytes));
  env_.AddFile(std::string(kVault) + "after.dat", Image(kQuarantineFile, "C:\\Docs\\after.txt", "later"));
  // The first bar movement falls within the copy of the 1 MiB item, before anything of it is
  // finished.
  progress_.cancel_at = 1;  // the first time the bar moves
  Job().RestoreAll({std::string(kVault) + "big.dat", std::string(kVault) + "after.dat"});
  EXPECT_TRUE(progress_.failures.empty());
  EXPECT_EQ(1u, progress_.items.size());
  // Both quarantine files remain: the cancelled item's file and the one never begun.
  EXPECT_EQ(2u, Stored().size());
  EXPECT_TRUE(env_.FilesIn("C:\\Docs").empty());
}

// A cancel that comes once a module is unregistered lets it go in whole:
// giving it back would wait for the registration helper again.
TEST_F(QuarantineJobTest, CancelAfterAModuleIsUnregisteredFinishesIt) {
  const std::string bytes = BinaryContent(1 << 20);
  env_.AddFile("C:\\hook.dll", bytes);
  env_.AddFile("C:\\after.exe", "later");
  // The cancel comes at the first bar movement, which falls after the unregistration.
  progress_.cancel_at = 1;
  Job().QuarantineAll({Request(kQuarantineModule, "C:\\hook.dll"), Request(kQuarantineFile, "C:\\after.exe")});
  // Unregistered once and never re-registered. The module is not given back even though a cancel
  // arrived.
  EXPECT_EQ((std::vector<std::string>{"unregister C:\\hook.dll"}), host_.calls);
  EXPECT_TRUE(progress_.failures.empty());
  EXPECT_FALSE(env_.Has("C:\\hook.dll"));
  // The stored module file is complete, all 1 MiB of it.
  EXPECT_EQ(Image(kQuarantineModule, "C:\\hook.dll", bytes), StoredImageOf("C:\\hook.dll"));
  EXPECT_EQ("later", env_.Data("C:\\after.exe"));  // the cancel holds for what follows
}

// A cancel counts only for what it kept from happening: an item whose
// original was already deleted (or put back and its quarantine file
// deleted), or a module already unregistered, is done, and a run whose last
// item was done that way is whole.
TEST_F(QuarantineJobTest, CancelAfterAnItemIsDoneLeavesItDone) {
  const std::string docs = "C:\\Docs\\";
  struct Case {
    const char* why;
    bool restore;
    // For the restore cases these requests only supply kind and path. Their images are planted in
    // the vault as 0.dat, 1.dat and so on.
    std::vector<QuarantineRequest> items;  // or restore the files of these
    // The cancel is raised either inside the host's unregistration or right after the first
    // removal. In a restore, that removal is the deletion of the quarantine file.
    bool on_unregister;                    // cancel then; else after the first deletion
    bool whole;
    // Paths that must still exist after the run. For the second restore this is b's quarantine
    // file, 1.dat.
    std::vector<std::string> left;  // where they were before the run
  } cases[] = {
      {"the only file, once deleted", false, {Request(kQuarantineFile, docs + "a.txt")}, false, true, {}},
      {"the first of two files", false,
       {Request(kQuarantineFile, docs + "a.txt"), Request(kQuarantineFile, docs + "b.txt")}, false, false,
       {docs + "b.txt"}},
      {"the only module, while it is unregistered", false, {Request(kQuarantineModule, docs + "a.txt")}, true, true,
       {}},
      {"the only restore, once its file is gone", true, {Request(kQuarantineFile, docs + "a.txt")}, false, true, {}},
      {"the first of two restores", true,
       {Request(kQuarantineFile, docs + "a.txt"), Request(kQuarantineFile, docs + "b.txt")}, false, false,
       {std::string(kVault) + "1.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MemoryEnv env;
    FakeHost host;
    FakeProgress progress;
    env.AddFolder(kVault);
    env.AddFolder(docs);
    std::vector<std::string> files;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const std::string path(c.items[i].record.Path());
      if (c.restore) {
        files.push_back(std::string(kVault) + std::to_string(i) + ".dat");
        env.AddFile(files.back(), Image(c.items[i].record.kind, path, "bytes"));
      } else {
        env.AddFile(path, "bytes");
      }
    }
    // The hooks capture progress by reference. The job built just below is used and dropped within
    // the same pass, while progress is still alive.
    if (c.on_unregister) host.while_unregistering = [&] { progress.cancelled = true; };
    else env.after_remove = [&](const std::string&) { progress.cancelled = true; };
    QuarantineJob job(&env, &registry_, &host, &progress, kVault);
    // The run reports true when every item was done. A cancel that arrives only after the last
    // item is already done still counts as whole.
    const bool whole = c.restore ? job.RestoreAll(files) : job.QuarantineAll(c.items);
    EXPECT_EQ(c.whole, whole);
    EXPECT_TRUE(progress.failures.empty());
    // The first item is done in every case, and told as done.
    ASSERT_FALSE(progress.moved.empty());
    EXPECT_EQ(docs + "a.txt", progress.moved[0]);
    // Two items with one cancelled after the first: only that first item is told as moved.
    EXPECT_EQ(c.whole ? c.items.size() : 1u, progress.moved.size());
    if (c.restore) EXPECT_EQ("bytes", env.Data(docs + "a.txt"));
    else EXPECT_FALSE(env.Has(docs + "a.txt"));
    for (const std::string& path : c.left) EXPECT_TRUE(env.Has(path)) << path;
  }
}

TEST_F(QuarantineJobTest, RestoreKeepsWhatItCannotPutBack) {
  auto store = [&](const std::string& name, const std::string& bytes) {
    env_.AddFile(kVault + name, bytes);
    return kVault + name;
  };
  std::string wrong_version = Image(kQuarantineFile, "C:\\w.txt", "w");
  // Overwrites the fourth byte of the header. As the failure list shows, such a file is reported
  // by its own vault path, since no item path is read from it.
  wrong_version[3] = 0x40;
  registry_.AddKey("HKEY_CURRENT_USER\\Software\\Locked");
  registry_.Protect("HKEY_CURRENT_USER\\Software\\Locked");
  const std::string q_gone = store("gone.dat", Image(kQuarantineFile, "C:\\gone\\a.txt", "a"));
  const std::string q_one = store("one.dat", Image(kQuarantineFile, "C:\\one.txt", "first"));
  const std::string q_wrong = store("wrong.dat", wrong_version);
  // The image is cut to its first 2000 bytes. It too is reported by the vault path.
  const std::string q_short = store("short.dat", Image(kQuarantineFile, "C:\\s.txt", "s").substr(0, 2000));
  // A value record with an empty payload parses, so its failure is reported by the value's path.
  const std::string q_no_payload = store("nopayload.dat", Image(kQuarantineRegistryValue, std::string(kValues) + "\\e", ""));
  // The value payload is cut to its first 10 bytes. Like the empty payload, its failure is
  // reported by the value's path.
  const std::string q_cut = store("cut.dat", Image(kQuarantineRegistryValue, std::string(kValues) + "\\cut",
                                                   RegistryValuePayload(kRegSz, "abcdef").substr(0, 10)));
  // The value's key is protected, so this value cannot be written under it.
  const std::string q_locked = store("locked.dat", Image(kQuarantineRegistryValue, "HKEY_CURRENT_USER\\Software\\Locked\\v",
                                                         RegistryValuePayload(kRegSz, "x")));
  // The sub-key's parent is protected, so the sub-key cannot be created.
  const std::string q_locked_key =
      store("lockedkey.dat", Image(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\Software\\Locked\\Sub", ""));
  const std::string q_unreadable = store("unreadable.dat", Image(kQuarantineFile, "C:\\u.txt", "u"));
  env_.MakeUnreadable(q_unreadable);
  env_.AddFile("C:\\held.txt", "the user's own");
  env_.Hold("C:\\held.txt");
  const std::string q_held = store("held.dat", Image(kQuarantineFile, "C:\\held.txt", "old"));
  // Never created, so reading it fails. It is reported by its vault path.
  const std::string q_missing = std::string(kVault) + "never.dat";
  const std::string q_two = store("two.dat", Image(kQuarantineFile, "C:\\two.txt", "second"));

  // Restore failures keep the order the files were given, and items after a failure are still
  // restored, as one.txt and two.txt show.
  Job().RestoreAll({q_gone, q_one, q_wrong, q_short, q_no_payload, q_cut, q_locked, q_locked_key, q_unreadable,
                    q_held, q_missing, q_two});
  EXPECT_EQ((std::vector<std::string>{"C:\\gone\\a.txt", q_wrong, q_short, std::string(kValues) + "\\e",
                                      std::string(kValues) + "\\cut", "HKEY_CURRENT_USER\\Software\\Locked\\v",
                                      "HKEY_CURRENT_USER\\Software\\Locked\\Sub", q_unreadable, "C:\\held.txt",
                                      q_missing}),
            progress_.failures);
  EXPECT_EQ("first", env_.Data("C:\\one.txt"));
  EXPECT_EQ("second", env_.Data("C:\\two.txt"));
  EXPECT_EQ("the user's own", env_.Data("C:\\held.txt"));
  // The restore does not create a missing parent folder for a file.
  EXPECT_FALSE(env_.Has("C:\\gone"));
  EXPECT_FALSE(env_.Has(q_one));
  EXPECT_FALSE(env_.Has(q_two));
  for (const std::string& q : {q_gone, q_wrong, q_short, q_no_payload, q_cut, q_locked, q_locked_key, q_unreadable, q_held})
    EXPECT_TRUE(env_.Has(q)) << q;
  // The failed value restores leave no empty Values key behind.
  EXPECT_FALSE(registry_.HasKey(kValues));
  EXPECT_FALSE(registry_.HasKey("HKEY_CURRENT_USER\\Software\\Locked\\Sub"));
  EXPECT_EQ(0, registry_.OpenKeys());
}

}  // namespace

namespace {

// What became of each item, handed back by its tag in the order taken (by
// kind), as the console reports it.
TEST_F(QuarantineJobTest, EachItemHasItsResult) {
  // Of the four items, pest.exe and the value go in, the held file cannot be deleted after its
  // copy, and the missing file cannot be read.
  env_.AddFile("C:\\pest.exe", "pest");
  env_.AddFile("C:\\held.exe", "held");
  env_.Hold("C:\\held.exe");
  registry_.SetValue(kValues, "run", "x");
  std::vector<QuarantineRequest> requests = {Request(kQuarantineFile, "C:\\pest.exe"),
                                             Request(kQuarantineFile, "C:\\held.exe"),
                                             Request(kQuarantineFile, "C:\\missing.exe"),
                                             Request(kQuarantineRegistryValue, std::string(kValues) + "\\run", "run")};
  // Tags 10 to 13 follow request order, so the results can be matched to requests whatever order
  // the job takes them in.
  for (size_t i = 0; i < requests.size(); ++i) requests[i].tag = 10 + i;
  QuarantineJob job = Job();
  job.QuarantineAll(requests);
  struct Expected {
    size_t tag;
    QuarantineItemResult::State state;
    const char* why;
  } expected[] = {{13, QuarantineItemResult::kDone, ""},  // the selection sort swaps it with the first
                  {11, QuarantineItemResult::kFailed, "the item could not be deleted after its copy: error 32"},
                  {12, QuarantineItemResult::kFailed, "the item could not be read"},
                  {10, QuarantineItemResult::kDone, ""}};
  ASSERT_EQ(job.results().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(job.results()[i].tag, expected[i].tag);
    EXPECT_EQ(job.results()[i].state, expected[i].state);
    EXPECT_EQ(job.results()[i].why, expected[i].why);
  }

  // A file in the way of a restore: No keeps both, and the result says so.
  env_.AddFile("C:\\pest.exe", "the user's");
  std::vector<std::string> files;
  for (const std::string& q : Stored()) {
    // Picks out the one stored file whose bytes match pest.exe's image, leaving the value's file
    // untouched.
    if (StoredImageOf("C:\\pest.exe") == env_.Data(q)) files.push_back(q);
  }
  ASSERT_EQ(files.size(), 1u);
  job.RestoreAll(files);
  // Results cover only the latest run: one entry, not five.
  ASSERT_EQ(job.results().size(), 1u);
  // The host's default answer is No, so the result is a failure that keeps both files, and the
  // user's content and the quarantine file are unchanged.
  EXPECT_EQ(job.results()[0].state, QuarantineItemResult::kFailed);
  EXPECT_EQ(job.results()[0].path, "C:\\pest.exe");
  EXPECT_EQ(job.results()[0].why, "a file is at its place: both it and the quarantined item are kept");
  EXPECT_EQ(env_.Data("C:\\pest.exe"), "the user's");
  EXPECT_TRUE(env_.Has(files[0]));
}

}  // namespace
