// The ignore list and quellix-db.exe on Windows: the codec libraries from the
// program folder, real file sharing, and the tool run as a process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/env.h"
#include "base/json.h"
#include "db/codec_stream.h"
#include "db/threat_record.h"
#include "vault/ignore_list.h"

namespace {

// GetTempPathA returns the length without the terminating null and a path ending in a backslash,
// so callers can append a file name directly; if the call fails, n is 0 and the result is empty.
std::string TempFolder() {
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, buf);
  return std::string(buf, n);
}

// Process id and tick count keep names apart between test processes and between tests. For
// example, stem "qx_ignore_", pid 1234 and tick 567 give "<temp>qx_ignore_1234_567.tmp". Two calls
// with the same stem within one tick would collide, so callers that need two files at once use
// different stems.
std::string UniqueName(const char* stem) {
  return TempFolder() + stem + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(GetTickCount()) + ".tmp";
}

// The read status is ignored; callers compare contents and do not check for errors.
std::string ReadAll(const std::string& path) {
  std::string s;
  Env::Default()->ReadFileToString(path, &s);
  return s;
}

// Only these four fields are set; every other field of the record keeps its default.
ThreatRecord Threat(const char* name) {
  ThreatRecord t;
  t.name = name;
  t.description = "A demo threat.";
  t.url = "http://example.com/";
  t.level = 1;
  return t;
}

// Each add and remove writes the file straight away, so the list is checked here only through
// fresh instances that read it back from disk.
TEST(IgnoreListWinTest, WrittenAndReadBackThroughTheCodecLibraries) {
  {
    // The probe is scoped so it is destroyed before the lists below bind the same libraries
    // themselves.
    CCodecStream probe;  // binds compress.dll and enc_dec.dll beside this program
    ASSERT_TRUE(probe.IsBound()) << "codec libraries missing from " << Env::Default()->ProgramFolder();
  }
  std::string file = UniqueName("qx_ignore_");
  {
    // The scope ends here so this writer is gone before a separate instance reads the file.
    CIgnoreList list(nullptr, file);
    ASSERT_TRUE(list.add(MakeIgnoreEntry("C:\\Program Files\\Demo\\demo.exe", 4, Threat("Demo"))));
    ASSERT_TRUE(list.add(MakeIgnoreEntry("HKEY_CURRENT_USER\\Software\\Demo", 3, Threat("Key"))));
  }
  // A new instance starts empty and sees only what load() reads from disk.
  CIgnoreList loaded(nullptr, file);
  EXPECT_EQ(loaded.load(), IgnoreLoadResult::kLoaded);
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_TRUE(loaded.isIgnored("C:\\Program Files\\Demo\\demo.exe"));
  EXPECT_TRUE(loaded.isIgnored("HKEY_CURRENT_USER\\Software\\Demo"));
  // remove() saves as well: the next fresh instance finds one entry instead of two.
  EXPECT_TRUE(loaded.remove("C:\\Program Files\\Demo\\demo.exe"));
  CIgnoreList again(nullptr, file);
  again.load();
  EXPECT_EQ(again.size(), 1u);
  DeleteFileA(file.c_str());
}

// The list saves while another handle holds its file. The add that cannot be written reports
// false, keeps its entry in memory and leaves the file as it was.
TEST(IgnoreListWinTest, SaveKeepsTheOldFileWhileAnotherProgramHoldsIt) {
  std::string file = UniqueName("qx_ignore_");
  CIgnoreList list(nullptr, file);
  ASSERT_TRUE(list.add(MakeIgnoreEntry("C:\\old.exe", 4, Threat("Old"))));
  std::string before = ReadAll(file);

  // Sharing is read-only, so no other open for writing, and no replacement of the file, can
  // succeed while this handle is open.
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(list.add(MakeIgnoreEntry("C:\\new.exe", 4, Threat("New"))));
  EXPECT_TRUE(list.isIgnored("C:\\new.exe"));  // kept in memory
  CloseHandle(held);
  EXPECT_EQ(ReadAll(file), before);

  // Once the file is free again the next change writes both entries.
  EXPECT_TRUE(list.add(MakeIgnoreEntry("C:\\third.exe", 4, Threat("Third"))));
  CIgnoreList loaded(nullptr, file);
  loaded.load();
  // Three entries: the old one, the one that stayed in memory while the file was held, and the
  // third one that triggered this write.
  EXPECT_EQ(loaded.size(), 3u);
  DeleteFileA(file.c_str());
}

TEST(IgnoreListWinTest, WithoutCodecLibrariesTheFileIsLeftAlone) {
  std::string file = UniqueName("qx_ignore_");
  {
    CIgnoreList list(nullptr, file);
    ASSERT_TRUE(list.add(MakeIgnoreEntry("C:\\kept.exe", 4, Threat("Kept"))));
  }
  std::string before = ReadAll(file);
  // The temporary folder holds no compress.dll or enc_dec.dll.
  CIgnoreList list(nullptr, file, TempFolder());
  // Load reports kLoaded even though no codec is bound, and the list stays empty.
  EXPECT_EQ(list.load(), IgnoreLoadResult::kLoaded);
  EXPECT_TRUE(list.empty());
  // Without codecs, the add refuses to save rather than write the file anew.
  EXPECT_FALSE(list.add(MakeIgnoreEntry("C:\\new.exe", 4, Threat("New"))));
  EXPECT_EQ(ReadAll(file), before);  // not replaced by the one new entry
  DeleteFileA(file.c_str());
}

TEST(IgnoreListWinTest, WrongVersionFileIsDeleted) {
  std::string file = UniqueName("qx_ignore_");
  // The file is 144 bytes, all zero except one changed byte. The test expects load to reject it as
  // a wrong version and remove it.
  std::string header(144, '\0');
  header[3] = 0x40;
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(file, header));
  CIgnoreList list(nullptr, file);
  EXPECT_EQ(list.load(), IgnoreLoadResult::kWrongVersion);
  // INVALID_FILE_ATTRIBUTES means the path no longer exists.
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Runs a command line; returns its exit code and what it wrote to stdout and
// stderr.
DWORD RunProcess(const std::string& command, std::string* out, std::string* err) {
  // bInheritHandle TRUE marks the two output handles as inheritable; CreateProcessA below also
  // passes TRUE so the child receives them.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  std::string out_file = UniqueName("qx_out_"), err_file = UniqueName("qx_err_");
  // Output goes to files rather than pipes, so the child can never block on a full pipe while this
  // thread waits for it to end.
  HANDLE hout = CreateFileA(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE herr = CreateFileA(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = hout;
  si.hStdError = herr;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
  std::string line = command;
  // If the process cannot start, this value stays, and it differs from the exit codes 0, 1 and 2
  // that the tests expect.
  DWORD code = 0xFFFFFFFF;
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The handles are closed before the files are read and deleted. Otherwise DeleteFileA would fail
  // while this process still holds them open.
  CloseHandle(hout);
  CloseHandle(herr);
  *out = ReadAll(out_file);
  *err = ReadAll(err_file);
  DeleteFileA(out_file.c_str());
  DeleteFileA(err_file.c_str());
  return code;
}

TEST(QuellixDbExeTest, BuildThenDumpGivesTheSourceBack) {
  // The quotes keep a folder name with spaces as a single argument, and the trailing space lets
  // arguments be appended directly.
  const std::string tool = "\"" + Env::Default()->ProgramFolder() + "quellix-db.exe\" ";
  // The threat name holds non-ASCII escapes, so the round trip also checks text conversion between
  // JSON and the database.
  const char* source_text = R"({
    "threats": [{"name": "Caf\u00e9 \u20ac", "description": "d", "url": "u", "text4": "", "text5": "", "level": 2, "confirm": 0}],
    "sections": {
      "cookies": {"checksums": [], "items": [{"path": "demo-tracker", "threat": 0, "checksum": "", "hash": 3925459911}]},
      "folders": {"checksums": [], "items": []},
      "files": {"checksums": [{"md5": "0123456789abcdef0123456789abcdef", "threat": 0}], "items": [{"path": "%WinDir%\\x.dll", "threat": 0, "checksum": "", "hash": 1}]},
      "unused": {"checksums": [], "items": []},
      "registry": {"checksums": [], "items": []}
    },
    "trailer": "beef"
  })";
  std::string source = UniqueName("qx_src_"), dat = UniqueName("qx_dat_");
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(source, source_text));
  std::string out, err;
  ASSERT_EQ(RunProcess(tool + "build \"" + source + "\" \"" + dat + "\"", &out, &err), 0u) << err;
  ASSERT_EQ(RunProcess(tool + "dump \"" + dat + "\"", &out, &err), 0u) << err;
  JsonValue dumped, expected;
  std::string error;
  ASSERT_TRUE(ParseJson(out, &dumped, &error)) << error;
  ASSERT_TRUE(ParseJson(source_text, &expected, &error)) << error;
  // Comparing the parsed values means formatting differences in the dump do not count, only
  // content.
  EXPECT_EQ(dumped, expected) << out;

  // A refusal is exit code 1 with one line; a bad command line exit code 2.
  std::string bad = UniqueName("qx_bad_");
  // The one file item names threat 0, but the threat list is empty. Build must refuse it with exit
  // code 1 and name record 0 in its error line.
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(bad, R"({"threats": [], "sections": {"files": {"items": [{"path": "x", "threat": 0}]}}})"));
  EXPECT_EQ(RunProcess(tool + "build \"" + bad + "\" \"" + dat + "\"", &out, &err), 1u);
  EXPECT_NE(err.find("record number 0 names no threat"), std::string::npos) << err;
  EXPECT_EQ(RunProcess(tool + "dump \"" + source + "\"", &out, &err), 1u);  // JSON is no database
  EXPECT_EQ(RunProcess(tool + "frobnicate", &out, &err), 2u);
  // An rfind at position 0 checks that stderr begins with the usage line.
  EXPECT_EQ(err.rfind("usage: quellix-db", 0), 0u) << err;

  // The ignore list through the tool.
  std::string ignore_source = UniqueName("qx_isrc_"), ignore_dat = UniqueName("qx_idat_");
  // The JSON path holds é as an escape. The check below shows the program finds it as the single
  // byte 0xE9.
  const char* ignore_text = R"([{"path": "C:\\Caf\u00e9\\a.exe", "name": "A", "description": "", "url": "", "danger": 2, "kind": 4}])";
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(ignore_source, ignore_text));
  ASSERT_EQ(RunProcess(tool + "ignore-build \"" + ignore_source + "\" \"" + ignore_dat + "\"", &out, &err), 0u) << err;
  ASSERT_EQ(RunProcess(tool + "ignore-dump \"" + ignore_dat + "\"", &out, &err), 0u) << err;
  ASSERT_TRUE(ParseJson(out, &dumped, &error)) << error;
  ASSERT_TRUE(ParseJson(ignore_text, &expected, &error)) << error;
  EXPECT_EQ(dumped, expected) << out;
  CIgnoreList program_view(nullptr, ignore_dat);
  EXPECT_EQ(program_view.load(), IgnoreLoadResult::kLoaded);
  EXPECT_TRUE(program_view.isIgnored("C:\\Caf\xE9\\a.exe"));

  // The build output dat is reused by the refused build, so it is deleted once here.
  for (const std::string& f : {source, dat, bad, ignore_source, ignore_dat}) DeleteFileA(f.c_str());
}

}  // namespace
