// The quarantine job against Wine's real files, registry and module
// registration: items go into quarantine files and come back byte for byte.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "res/messages.h"
#include "tests/win/remedy_test_util.h"
#include "vault/quarantine_file.h"
#include "vault/quarantine_item.h"
#include "vault/win/quarantine_thread.h"

namespace {

using remedy_test::Exists;
using remedy_test::ReadBytes;
using remedy_test::ScratchFolder;
using remedy_test::WriteBytes;

// The key relative to HKEY_CURRENT_USER for registry calls; the line below is the same key in the
// full form that item paths use.
const char kTestKey[] = "Software\\QxVaultTest";
const char kTestKeyPath[] = "HKEY_CURRENT_USER\\Software\\QxVaultTest";

// One window standing for all of a progress dialog's windows: it keeps the
// texts, progress range and positions it is sent and counts completion
// notices. on_pos runs on the first position, inside the job's send.
class Recorder {
 public:
  // The window class is registered once per process. Passing this as the create parameter lets
  // Proc find the object from its first message.
  Recorder() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = &Recorder::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "QxQuarantineRecorder";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd = CreateWindowExA(0, "QxQuarantineRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), this);
  }
  ~Recorder() { DestroyWindow(hwnd); }

  // The "Current item: " texts with that prefix taken off.
  std::vector<std::string> Items() const {
    // 14 is the length of "Current item: ".
    std::vector<std::string> items;
    for (const std::string& t : texts)
      if (t.rfind("Current item: ", 0) == 0) items.push_back(t.substr(14));
    return items;
  }
  // Texts that contain " items" are the counter lines, such as "1 of 12 items".
  std::vector<std::string> Counters() const {
    std::vector<std::string> counters;
    for (const std::string& t : texts)
      if (t.find(" items") != std::string::npos) counters.push_back(t);
    return counters;
  }

  HWND hwnd = nullptr;
  std::vector<std::string> texts;
  std::vector<int> ranges, positions;
  int done = 0;
  // Counts each message of the four recorded kinds, so a test can prove nothing arrived after a
  // point.
  size_t messages = 0;
  // Runs inside the job's synchronous send, so anything it does happens before the job's copy goes
  // on.
  std::function<void()> on_pos;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the create parameters. Any message that
    // arrives before it finds no pointer and goes to DefWindowProcA.
    if (message == WM_NCCREATE)
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_SETTEXT:
        ++self->messages;
        self->texts.emplace_back(reinterpret_cast<const char*>(lParam));
        return TRUE;
      case PBM_SETRANGE32:
        ++self->messages;
        self->ranges.push_back(static_cast<int>(lParam));
        return 0;
      case PBM_SETPOS:
        ++self->messages;
        self->positions.push_back(static_cast<int>(wParam));
        if (self->on_pos) {
          // The callback is moved out and cleared before it runs, so it fires only once even if it
          // causes another PBM_SETPOS.
          auto once = std::move(self->on_pos);
          self->on_pos = nullptr;
          once();
        }
        return 0;
      case WM_QUARANTINE_DONE:
        ++self->messages;
        ++self->done;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
};

// Pumps this thread's messages (the job's sends among them) until pred.
bool PumpUntil(const std::function<bool()>& pred, DWORD timeout = 60000) {
  // Unsigned subtraction keeps the timeout right across a GetTickCount wraparound.
  DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > timeout) return false;
    // Waits at most 20 ms for input. Sent messages from the job's thread are delivered only while
    // this thread calls PeekMessageA, so pumping is what lets the job go on.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  return true;
}

// Starts the job with the recorder as every window and waits for its end.
// Returns what it could not do.
std::vector<std::string> RunJob(CQuarantineThread* job, bool restore, Recorder* recorder) {
  // This shared copy keeps the link alive after the job deletes itself, so Failures() can still be
  // read. A use count of 1 means every other holder is gone.
  std::shared_ptr<CQuarantineLink> link = job->Link();
  link->SetWindows(recorder->hwnd, recorder->hwnd, recorder->hwnd, recorder->hwnd);
  EXPECT_TRUE(restore ? job->StartRestore() : job->StartQuarantine());
  EXPECT_TRUE(PumpUntil([&] { return recorder->done > 0; }));
  // The job deletes itself right after its notice.
  EXPECT_TRUE(PumpUntil([&] { return link.use_count() == 1; }));
  return link->Failures();
}

std::vector<std::string> DatFiles(const std::string& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAA data;
  // With no matching file, FindFirstFileA fails and the list comes back empty.
  HANDLE find = FindFirstFileA((folder + "\\*.dat").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return files;
  do files.push_back(folder + "\\" + data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return files;
}

struct RegValue {
  DWORD type = 0;
  std::string data;
  bool present = false;
};

// The size is queried first and the data second. present stays false when the key or value is
// missing, and a zero-size value is read with a null buffer.
RegValue ReadValue(const std::string& key_path, const std::string& name) {
  RegValue v;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.data.assign(size, '\0');
    v.present = RegQueryValueExA(key, name.c_str(), nullptr, &v.type,
                                 size ? reinterpret_cast<BYTE*>(&v.data[0]) : nullptr, &size) == ERROR_SUCCESS;
    // Trims to the size the second query reports.
    v.data.resize(size);
  }
  RegCloseKey(key);
  return v;
}

// ASSERT_EQ in a void function returns from it at the first failure, leaving the key unwritten.
void SetValue(const std::string& key_path, const std::string& name, DWORD type, const std::string& data) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                          static_cast<DWORD>(data.size())));
  RegCloseKey(key);
}

bool KeyExists(const std::string& key_path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Counts a key's subkeys and values.
int KeyEntries(const std::string& key_path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return static_cast<int>(subkeys + values);
}

// Every byte value once, and then some: a file no text handling survives.
std::string BinaryContent(size_t n) {
  std::string s(n, '\0');
  // Because 7 is odd, i*7 over any 256 consecutive i takes every byte value once, and i/256 shifts
  // each block. For example, i=1 gives 7, and i=256 gives (1792+1)&0xFF = 1.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

class QuarantineJobTest : public ::testing::Test {
 protected:
  // Deleting the whole test key before and after each test means no values carry over between
  // runs.
  void SetUp() override { SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey); }
  // Records each message box the job shows and supplies the answers a test queues in it.
  remedy_test::BoxRecorder boxes_;
};

TEST_F(QuarantineJobTest, EveryKindGoesInAndComesBackByteForByte) {
  ScratchFolder scratch("vault_roundtrip");
  ScratchFolder vault("vault_store");
  CreateDirectoryA((scratch / "Cookies").c_str(), nullptr);
  const std::string file = scratch / "pest.exe";
  const std::string cookie = scratch / "Cookies\\user@tracker[1].txt";
  const std::string module = scratch / "hook.dll";
  const std::string file_bytes = BinaryContent(70000);
  const std::string cookie_bytes = "tracker\nid=42\ntracker.example/\n";
  WriteBytes(file, file_bytes);
  WriteBytes(cookie, cookie_bytes);
  ASSERT_TRUE(CopyFileA((remedy_test::ProgramFolder() + "qxtest_vault.dll").c_str(), module.c_str(), FALSE));
  const std::string module_bytes = ReadBytes(module);
  SetValue(kTestKey, "Registered", REG_DWORD, std::string("\x01\x00\x00\x00", 4));  // as if registered

  struct Value {
    const char* name;
    DWORD type;
    std::string data;
  };
  // String data includes its terminating nulls, and the multi-string ends with two, so the byte
  // comparisons after the restore also check lengths and terminators.
  const Value values[] = {
      {"sz", REG_SZ, std::string("run me\0", 7)},
      {"expand", REG_EXPAND_SZ, std::string("%WINDIR%\\pest.exe\0", 18)},
      {"multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"binary", REG_BINARY, std::string("\x00\xff\x10\x00\x80", 5)},
      {"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"none", REG_NONE, std::string("\x00\x01", 2)},
      {"", REG_SZ, std::string("default\0", 8)},  // the key's default value
  };
  const std::string values_key = std::string(kTestKey) + "\\Values";
  for (const Value& v : values) SetValue(values_key, v.name, v.type, v.data);
  const std::string pest_key = std::string(kTestKey) + "\\PestKey";
  SetValue(pest_key + "\\Sub", "x", REG_SZ, std::string("y\0", 2));
  SetValue(pest_key, "v", REG_DWORD, std::string("\x01\x00\x00\x00", 4));

  // Rows in the order of the results page: a file, a key, a module, the
  // values, a cookie.
  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  ASSERT_TRUE(job->AddItem(kQuarantineFile, file));
  ASSERT_TRUE(job->AddItem(kQuarantineRegistryKey, std::string(kTestKeyPath) + "\\PestKey"));
  ASSERT_TRUE(job->AddItem(kQuarantineModule, module));
  for (const Value& v : values)
    ASSERT_TRUE(job->AddItem(kQuarantineRegistryValue, std::string(kTestKeyPath) + "\\Values\\" + v.name));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, cookie));
  // 1 file + 1 key + 1 module + 8 values + 1 cookie = 12. With that count, the order checks below
  // expect the module at 0, the key at 9, the file at 10 and the cookie at 11, so the values take
  // 1 to 8.
  const size_t count = job->ItemCount();

  Recorder rec;
  EXPECT_TRUE(RunJob(job.release(), false, &rec).empty());
  EXPECT_EQ(1, rec.done);
  EXPECT_TRUE(boxes_.shown.empty());

  // The module first, then the values, the key, and the files.
  std::vector<std::string> order = rec.Items();
  ASSERT_EQ(count, order.size());
  EXPECT_EQ(module, order[0]);
  EXPECT_EQ(std::string(kTestKeyPath) + "\\PestKey", order[count - 3]);
  EXPECT_EQ(file, order[count - 2]);
  EXPECT_EQ(cookie, order[count - 1]);
  // For 12 items, the first counter is "1 of 12 items" and the last is "12 of 12 items".
  EXPECT_EQ("1 of " + std::to_string(count) + " items", rec.Counters().front());
  EXPECT_EQ(std::to_string(count) + " of " + std::to_string(count) + " items", rec.Counters().back());
  // Only the file copies move the bar: the module, the file, the cookie.
  EXPECT_EQ((std::vector<int>{static_cast<int>(module_bytes.size()), static_cast<int>(file_bytes.size()),
                              static_cast<int>(cookie_bytes.size())}),
            rec.ranges);
  // The last position equals the cookie's size, so the bar ends full on the final copy.
  EXPECT_EQ(static_cast<int>(cookie_bytes.size()), rec.positions.back());

  // Everything is gone from its place; the module was unregistered first.
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(cookie));
  EXPECT_FALSE(Exists(module));
  // The test expects unregistration to remove this value and registration during the restore to
  // set it again.
  EXPECT_FALSE(ReadValue(kTestKey, "Registered").present);
  EXPECT_FALSE(KeyExists(pest_key));
  for (const Value& v : values) EXPECT_FALSE(ReadValue(values_key, v.name).present) << v.name;

  // One quarantine file per item, in the layout, byte for byte.
  std::map<std::string, std::string> expected;
  // Expected images are built with the same item and image helpers the job uses, so the comparison
  // checks whole files and not just payloads.
  auto image = [](int kind, const std::string& path, const std::string& payload) {
    QuarantineItem item;
    MakeQuarantineItem(kind, path, &item);
    return QuarantineFileImage(item, payload);
  };
  expected[file] = image(kQuarantineFile, file, file_bytes);
  expected[cookie] = image(kQuarantineFile, cookie, cookie_bytes);
  expected[module] = image(kQuarantineModule, module, module_bytes);
  // The key's whole subtree after the record: the key and its value, then
  // its sub-key and that one's value.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto text = [&](const std::string& t) { return u32(static_cast<uint32_t>(t.size())) + t; };
  // Each key record is "K" plus its relative name, empty for the key itself. Each value record is
  // "V", name, type and data, written parent first, then its sub-key.
  const std::string subtree = "QXKT" + ("K" + text("")) + ("V" + text("v") + u32(REG_DWORD) + text(std::string("\x01\0\0\0", 4))) +
                              ("K" + text("Sub")) + ("V" + text("x") + u32(REG_SZ) + text(std::string("y\0", 2)));
  expected[std::string(kTestKeyPath) + "\\PestKey"] =
      image(kQuarantineRegistryKey, std::string(kTestKeyPath) + "\\PestKey", subtree);
  for (const Value& v : values) {
    std::string path = std::string(kTestKeyPath) + "\\Values\\" + v.name;
    expected[path] = image(kQuarantineRegistryValue, path, RegistryValuePayload(v.type, v.data));
  }
  std::vector<std::string> stored = DatFiles(vault.path());
  ASSERT_EQ(count, stored.size());
  auto job_back = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  for (const std::string& q : stored) {
    std::string bytes = ReadBytes(q);
    QuarantineItem item;
    std::string_view payload;
    ASSERT_EQ(QuarantineFileStatus::kOk, ParseQuarantineFile(bytes, &item, &payload)) << q;
    std::string path(item.Path());
    ASSERT_TRUE(expected.count(path)) << path;
    // Byte-for-byte equality with the expected image.
    EXPECT_TRUE(expected[path] == bytes) << path;
    // Named by a fresh UUID: 36 characters and ".dat".
    std::string name = q.substr(q.rfind('\\') + 1);
    EXPECT_EQ(40u, name.size()) << name;
    // Each parsed file also goes into the restore job, so the same stored files are restored
    // below.
    job_back->AddQuarantineFile(q);
  }

  Recorder back;
  EXPECT_TRUE(RunJob(job_back.release(), true, &back).empty());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(file_bytes, ReadBytes(file));
  EXPECT_EQ(cookie_bytes, ReadBytes(cookie));
  EXPECT_EQ(module_bytes, ReadBytes(module));
  EXPECT_TRUE(ReadValue(kTestKey, "Registered").present);  // registered again
  EXPECT_TRUE(KeyExists(pest_key));
  // The key comes back whole.
  EXPECT_EQ(2, KeyEntries(pest_key));
  EXPECT_EQ(std::string("\x01\0\0\0", 4), ReadValue(pest_key, "v").data);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), ReadValue(pest_key + "\\Sub", "x").type);
  EXPECT_EQ(std::string("y\0", 2), ReadValue(pest_key + "\\Sub", "x").data);
  for (const Value& v : values) {
    RegValue now = ReadValue(values_key, v.name);
    EXPECT_TRUE(now.present) << v.name;
    EXPECT_EQ(v.type, now.type) << v.name;
    EXPECT_EQ(v.data, now.data) << v.name;
  }
  // A successful restore deletes each quarantine file it used.
  EXPECT_TRUE(DatFiles(vault.path()).empty());
}

// A value whose own name holds "\" goes in by that name and comes back
// under its own key, never as value "b" of a sub-key "a".
TEST_F(QuarantineJobTest, ValueNamedWithABackslashGoesInAndComesBack) {
  ScratchFolder vault("vault_backslash_store");
  const std::string key = std::string(kTestKey) + "\\Run";
  const std::string data("named with a backslash\0", 23);
  SetValue(key, "a\\b", REG_SZ, data);
  SetValue(key + "\\a", "b", REG_SZ, std::string("sub-key\0", 8));
  const std::string path = std::string(kTestKeyPath) + "\\Run\\a\\b";

  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  // The third argument gives the value name itself. The path alone would fit value "a\b" of Run or
  // value "b" of sub-key Run\a.
  ASSERT_TRUE(job->AddItem(kQuarantineRegistryValue, path, "a\\b"));
  Recorder rec;
  EXPECT_TRUE(RunJob(job.release(), false, &rec).empty());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_FALSE(ReadValue(key, "a\\b").present);
  // The value of the same-looking sub-key is untouched.
  EXPECT_EQ(std::string("sub-key\0", 8), ReadValue(key + "\\a", "b").data);
  std::vector<std::string> stored = DatFiles(vault.path());
  ASSERT_EQ(1u, stored.size());

  // The sub-key's value goes meanwhile, so nothing but the restore can
  // bring a value back under it.
  SHDeleteKeyA(HKEY_CURRENT_USER, (key + "\\a").c_str());
  auto back = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  back->AddQuarantineFile(stored[0]);
  Recorder rec_back;
  EXPECT_TRUE(RunJob(back.release(), true, &rec_back).empty());
  RegValue restored = ReadValue(key, "a\\b");
  EXPECT_TRUE(restored.present);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), restored.type);
  EXPECT_EQ(data, restored.data);
  // The restore writes into Run and creates no sub-key "a".
  EXPECT_FALSE(KeyExists(key + "\\a"));
  EXPECT_TRUE(DatFiles(vault.path()).empty());
}

TEST_F(QuarantineJobTest, CancelDuringACopyLeavesNoFileAndTheOriginalAsItWas) {
  ScratchFolder scratch("vault_cancel");
  ScratchFolder vault("vault_cancel_store");
  const std::string big = scratch / "big.bin";
  const std::string after = scratch / "after.txt";
  // 4 MiB, so the copy is still going on when the bar first moves.
  const std::string bytes = BinaryContent(4 << 20);
  WriteBytes(big, bytes);
  WriteBytes(after, "later");

  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  ASSERT_TRUE(job->AddItem(kQuarantineFile, big));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, after));
  // The raw pointer is safe to use because RunJob holds the shared link until the job is done.
  CQuarantineLink* link = job->Link().get();  // alive while RunJob holds it
  Recorder rec;
  // The first chunk is copied when the bar first moves: cancel right there.
  rec.on_pos = [&] { link->Cancel(); };
  std::vector<std::string> failures = RunJob(job.release(), false, &rec);
  EXPECT_TRUE(failures.empty());  // a cancelled item is not a failure to report
  EXPECT_EQ(1u, rec.Items().size());  // the second item was never begun
  // The cancelled copy leaves no quarantine file, and the next item is never started.
  EXPECT_TRUE(DatFiles(vault.path()).empty());
  EXPECT_EQ(bytes, ReadBytes(big));
  EXPECT_EQ("later", ReadBytes(after));
}

TEST_F(QuarantineJobTest, ItemsThatCannotGoInStayAndAreNamed) {
  ScratchFolder scratch("vault_refused");
  ScratchFolder vault("vault_refused_store");
  const std::string missing = scratch / "missing.exe";
  const std::string held = scratch / "held.exe";
  const std::string fine = scratch / "fine.exe";
  WriteBytes(held, "held open");
  WriteBytes(fine, "fine");
  // Another program holds the file without letting it be deleted.
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);

  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  // A 4096-character path is refused by AddItem itself and not counted, which is why ItemCount is
  // 6.
  EXPECT_FALSE(job->AddItem(kQuarantineFile, std::string(4096, 'a')));  // refused before anything
  ASSERT_TRUE(job->AddItem(kQuarantineFile, missing));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, held));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, fine));
  ASSERT_TRUE(job->AddItem(kQuarantineRegistryValue, std::string(kTestKeyPath) + "\\NoSuchValue"));
  // A bare hive root is accepted here but fails in the run, reported with " (a registry hive)"
  // after its path.
  ASSERT_TRUE(job->AddItem(kQuarantineRegistryKey, "HKEY_CURRENT_USER\\"));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, "Z:\\no such folder\\x.exe"));
  EXPECT_EQ(6u, job->ItemCount());
  Recorder rec;
  std::vector<std::string> failures = RunJob(job.release(), false, &rec);
  CloseHandle(holder);
  EXPECT_TRUE(boxes_.shown.empty());  // the unreadable value is never deleted, so no error box

  // The registry items fail first, then the files in the order they were added, matching the job's
  // order of values, keys, then files.
  EXPECT_EQ((std::vector<std::string>{std::string(kTestKeyPath) + "\\NoSuchValue", "HKEY_CURRENT_USER\\ (a registry hive)", missing,
                                      held, "Z:\\no such folder\\x.exe"}),
            failures);
  EXPECT_EQ("held open", ReadBytes(held));
  EXPECT_FALSE(Exists(fine));
  // The file that could not be deleted keeps its complete copy; the others
  // leave nothing behind.
  std::vector<std::string> stored = DatFiles(vault.path());
  // Two dat files: the fine one moved, and the held one copied but not deleted.
  ASSERT_EQ(2u, stored.size());
  std::vector<std::string> kept;
  for (const std::string& q : stored) {
    QuarantineItem item;
    std::string_view payload;
    std::string bytes = ReadBytes(q);
    ASSERT_EQ(QuarantineFileStatus::kOk, ParseQuarantineFile(bytes, &item, &payload));
    kept.emplace_back(item.Path());
  }
  // The dat names do not follow the item order, so the paths are sorted; "fine.exe" sorts before
  // "held.exe".
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ((std::vector<std::string>{fine, held}), kept);
}

TEST_F(QuarantineJobTest, RestoreKeepsWhatItCannotPutBackAndSaysWhich) {
  ScratchFolder scratch("vault_restore");
  ScratchFolder vault("vault_restore_store");
  auto store = [&](const std::string& name, const std::string& bytes) {
    WriteBytes(vault / name, bytes);
    return vault / name;
  };
  auto image = [](int kind, const std::string& path, const std::string& payload) {
    QuarantineItem item;
    MakeQuarantineItem(kind, path, &item);
    return QuarantineFileImage(item, payload);
  };
  // The folder "gone" does not exist. The test expects the restore to fail here and not create it.
  const std::string gone_folder = scratch / "gone\\a.txt";
  const std::string one = scratch / "one.txt";
  const std::string two = scratch / "two.txt";
  const std::string no_payload_value = std::string(kTestKeyPath) + "\\Values\\empty";
  const std::string cut_value = std::string(kTestKeyPath) + "\\Values\\cut";
  std::string wrong_version = image(kQuarantineFile, scratch / "w.txt", "w");
  // The same changed byte as the ignore-list version test. The file cannot be parsed, so its
  // failure is named by the dat path.
  wrong_version[3] = 0x40;
  const std::string q_gone = store("gone.dat", image(kQuarantineFile, gone_folder, "a"));
  const std::string q_one = store("one.dat", image(kQuarantineFile, one, "first"));
  const std::string q_two = store("two.dat", image(kQuarantineFile, two, "second"));
  const std::string q_wrong = store("wrong.dat", wrong_version);
  // A registry value item with an empty payload, and below, one whose payload is cut to its first
  // 10 bytes; both must fail and stay in the vault.
  const std::string q_no_payload = store("nopayload.dat", image(kQuarantineRegistryValue, no_payload_value, ""));
  const std::string q_cut = store("cut.dat", image(kQuarantineRegistryValue, cut_value,
                                                    RegistryValuePayload(REG_SZ, "abcdef").substr(0, 10)));
  // Listed but never written, so opening it fails.
  const std::string q_missing = vault / "never.dat";

  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  for (const std::string& q : {q_gone, q_one, q_wrong, q_no_payload, q_cut, q_missing, q_two})
    job->AddQuarantineFile(q);
  Recorder rec;
  std::vector<std::string> failures = RunJob(job.release(), true, &rec);
  // Items that parse are reported by their own path, and files that cannot be read or parsed by
  // the quarantine file's path, in the order they were added.
  EXPECT_EQ((std::vector<std::string>{gone_folder, q_wrong, no_payload_value, cut_value, q_missing}), failures);
  EXPECT_EQ("first", ReadBytes(one));
  EXPECT_EQ("second", ReadBytes(two));
  EXPECT_FALSE(Exists(q_one));
  EXPECT_FALSE(Exists(q_two));
  // Each failed item keeps its quarantine file for a later try.
  for (const std::string& q : {q_gone, q_wrong, q_no_payload, q_cut}) EXPECT_TRUE(Exists(q)) << q;
  EXPECT_FALSE(Exists(scratch / "gone"));
  EXPECT_FALSE(ReadValue(std::string(kTestKey) + "\\Values", "empty").present);
  EXPECT_FALSE(ReadValue(std::string(kTestKey) + "\\Values", "cut").present);
  // Files that were never read show no item.
  EXPECT_EQ((std::vector<std::string>{gone_folder, one, no_payload_value, cut_value, two}), rec.Items());
}

// A file the user has put back at the item's path is replaced only when the
// user says Yes; No (the default) keeps both it and the quarantined item.
TEST_F(QuarantineJobTest, RestoreOverAFileTheUserPutBackAsksFirst) {
  ScratchFolder scratch("vault_replace");
  ScratchFolder vault("vault_replace_store");
  const std::string target = scratch / "doc.txt";
  QuarantineItem item;
  ASSERT_TRUE(MakeQuarantineItem(kQuarantineFile, target, &item));
  const std::string q = vault / "q.dat";
  WriteBytes(q, QuarantineFileImage(item, "from the quarantine"));
  WriteBytes(target, "the user's own");

  // No comes first: it keeps both files, so the same quarantine file and target serve the Yes
  // round.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    boxes_.shown.clear();
    boxes_.answers = {answer};
    auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
    job->AddQuarantineFile(q);
    Recorder rec;
    std::vector<std::string> failures = RunJob(job.release(), true, &rec);
    ASSERT_EQ(1u, boxes_.shown.size());
    EXPECT_EQ("doc.txt already exists. Do you want to replace it with the item from the quarantine?",
              boxes_.shown[0].text);
    // MB_DEFBUTTON2 makes No the default button.
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), boxes_.shown[0].type);
    EXPECT_EQ(answer == IDYES ? "from the quarantine" : "the user's own", ReadBytes(target));
    EXPECT_EQ(answer == IDNO, Exists(q));
    // Answering No counts as one item the restore could not put back.
    EXPECT_EQ(answer == IDNO ? 1u : 0u, failures.size());
  }
  // Only the item is in its folder: no temporary file is left.
  WIN32_FIND_DATAA data;
  // Checks that neither answer leaves a *.tmp file in the target's folder.
  HANDLE find = FindFirstFileA((scratch.path() + "\\*.tmp").c_str(), &data);
  EXPECT_EQ(INVALID_HANDLE_VALUE, find);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(QuarantineJobTest, AfterReleaseTheJobSendsNothingMore) {
  ScratchFolder scratch("vault_release");
  ScratchFolder vault("vault_release_store");
  const std::string big = scratch / "big.bin";
  // 2 MiB, so the copy is still going on when the bar first moves.
  WriteBytes(big, BinaryContent(2 << 20));
  WriteBytes(scratch / "b.txt", "b");

  auto job = std::make_unique<CQuarantineThread>(remedy_test::SystemFolders(), vault.path() + "\\");
  ASSERT_TRUE(job->AddItem(kQuarantineFile, big));
  ASSERT_TRUE(job->AddItem(kQuarantineFile, scratch / "b.txt"));
  std::shared_ptr<CQuarantineLink> link = job->Link();
  Recorder rec;
  link->SetWindows(rec.hwnd, rec.hwnd, rec.hwnd, rec.hwnd);
  ASSERT_TRUE(job.release()->StartQuarantine());
  // Waits until the first position so Release falls in the middle of the copy.
  ASSERT_TRUE(PumpUntil([&] { return !rec.positions.empty(); }));
  // What a closing dialog does: the windows are taken back while the job is
  // in the middle of its copy, and then it finishes on its own.
  link->Release();
  // The message count at Release; any later message would raise it.
  size_t seen = rec.messages;
  ASSERT_TRUE(PumpUntil([&] { return link.use_count() == 1; }));
  // Pumps another 100 ms after the job ends to catch any late sends.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(seen, rec.messages);
  // Not even the completion notice reaches the window after Release.
  EXPECT_EQ(0, rec.done);
  EXPECT_FALSE(Exists(scratch / "b.txt"));  // not cancelled: both went in
  EXPECT_EQ(2u, DatFiles(vault.path()).size());
}

}  // namespace
