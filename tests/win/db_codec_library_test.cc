// Binding of compress.dll and enc_dec.dll under Wine: from the program
// folder, and failing cleanly when a library or an export is missing.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/env.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "gtest/gtest.h"

namespace {

std::string ProgramFolder() { return Env::Default()->ProgramFolder(); }

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "qx_codec_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(counter_++) + "\\";
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  // Only files directly inside are deleted, so RemoveDirectoryA succeeds only when no subfolder
  // was made in it.
  ~TempFolder() {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path_ + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileA((path_ + fd.cFileName).c_str());
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  bool Copy(const std::string& from, const std::string& name) {
    return CopyFileA(from.c_str(), (path_ + name).c_str(), FALSE) != 0;
  }

 private:
  static int counter_;
  std::string path_;
};
int TempFolder::counter_ = 0;

// Runs one round trip; false when any Process fails.
bool RoundTrip(CCodecStream* enc, CCodecStream* dec) {
  // Encodes 5892 bytes of 'x' and decodes them back with the same key and options; true only when
  // both Process calls succeed and the decoded bytes equal the input.
  const std::string clear(5892, 'x');
  enc->SetKey(kIgnoreListKey);
  enc->SetOptions("", 1, 1);
  enc->SetDirection(CCodecStream::kEncode);
  // The encoder is emptied and rewound first, so nothing left from an earlier use of the stream
  // mixes into the coded output.
  enc->Truncate();
  enc->Rewind();
  if (!enc->Process(clear.data(), clear.size())) return false;
  // The coded size is taken from the stream's Length after Process, then read back from the start.
  std::string coded(enc->Length(), 0);
  enc->Rewind();
  enc->ReadOut(&coded[0], coded.size());
  dec->SetKey(kIgnoreListKey);
  dec->SetOptions("", 1, 1);
  dec->SetDirection(CCodecStream::kDecode);
  dec->Rewind();
  if (!dec->Process(coded.data(), coded.size())) return false;
  std::string back(dec->Length(), 0);
  dec->Rewind();
  // ReadOut is skipped for an empty result, so a decode that yields nothing compares unequal to
  // clear.
  if (!back.empty()) dec->ReadOut(&back[0], back.size());
  return back == clear;
}

}  // namespace

TEST(CodecLibraryTest, BindsFromTheProgramFolder) {
  CCodecStream enc, dec;
  ASSERT_TRUE(enc.IsBound());
  EXPECT_TRUE(RoundTrip(&enc, &dec));
}

TEST(CodecLibraryTest, ExportsAreUndecorated) {
  struct Dll {
    const char* file;
    const char* names[3];
  } dlls[] = {{"compress.dll", {"zCompress", "zDecompress", "zFree"}},
              {"enc_dec.dll", {"bfEnc", "bfDec", "bfFree"}}};
  for (const Dll& dll : dlls) {
    HMODULE m = LoadLibraryA((ProgramFolder() + dll.file).c_str());
    ASSERT_NE(m, nullptr) << dll.file;
    for (const char* name : dll.names) {
      EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
      // Each export must resolve under its plain name and not under the underscore-prefixed form.
      EXPECT_EQ(GetProcAddress(m, (std::string("_") + name).c_str()), nullptr) << name;
    }
    FreeLibrary(m);
  }
}

TEST(CodecLibraryTest, AMissingLibraryOrExportMakesProcessFail) {
  std::string bin = ProgramFolder();
  TempFolder only_compress, only_cipher, no_free, complete;
  ASSERT_TRUE(only_compress.Copy(bin + "compress.dll", "compress.dll"));
  ASSERT_TRUE(only_cipher.Copy(bin + "enc_dec.dll", "enc_dec.dll"));
  ASSERT_TRUE(no_free.Copy(bin + "test\\no_free\\compress.dll", "compress.dll"));
  ASSERT_TRUE(no_free.Copy(bin + "enc_dec.dll", "enc_dec.dll"));
  ASSERT_TRUE(complete.Copy(bin + "compress.dll", "compress.dll"));
  ASSERT_TRUE(complete.Copy(bin + "enc_dec.dll", "enc_dec.dll"));

  // Each of these three folders lacks something: enc_dec.dll, compress.dll, or the standard
  // compress.dll, which is replaced by the one from test\no_free.
  for (const TempFolder* folder : {&only_compress, &only_cipher, &no_free}) {
    CCodecStream stream(folder->path());
    EXPECT_FALSE(stream.IsBound()) << folder->path();
    stream.SetOptions("", 0, 0);  // even a pass-through is refused
    stream.SetDirection(CCodecStream::kDecode);
    EXPECT_FALSE(stream.Process("abc", 3));
    EXPECT_EQ(stream.Length(), 0u);
  }
  // Two streams built on the complete folder show that binding from a given path works once both
  // libraries are present.
  CCodecStream enc(complete.path()), dec(complete.path());
  EXPECT_TRUE(RoundTrip(&enc, &dec));
}

// Run by the test below in a copy of this program, in a folder of its own:
// QX_EXPECT_BOUND says whether that folder holds both libraries.
TEST(CodecLibraryTest, DISABLED_ChildBindsFromItsOwnFolder) {
  const char* expect = std::getenv("QX_EXPECT_BOUND");
  // The variable is set only by AProgramBindsOnlyTheLibrariesBesideIt, so a direct run without it
  // fails here.
  ASSERT_NE(expect, nullptr);
  CCodecStream enc, dec;
  EXPECT_EQ(enc.IsBound(), std::string(expect) == "1");
  EXPECT_EQ(RoundTrip(&enc, &dec), std::string(expect) == "1");
}

TEST(CodecLibraryTest, AProgramBindsOnlyTheLibrariesBesideIt) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string bin = ProgramFolder();
  struct Case {
    bool with_cipher;
    const char* expect;
  } cases[] = {{true, "1"}, {false, "0"}};
  // The case with enc_dec.dll expects the child to bind and round-trip; the case with compress.dll
  // alone expects both to fail.
  for (const Case& c : cases) {
    TempFolder folder;
    ASSERT_TRUE(folder.Copy(self, "child.exe"));
    ASSERT_TRUE(folder.Copy(bin + "compress.dll", "compress.dll"));
    if (c.with_cipher) {
      ASSERT_TRUE(folder.Copy(bin + "enc_dec.dll", "enc_dec.dll"));
    }
    // CreateProcessA is given no environment block, so the child inherits this variable; it is
    // cleared after each case.
    SetEnvironmentVariableA("QX_EXPECT_BOUND", c.expect);
    std::string cmd = "\"" + folder.path() + "child.exe\" --gtest_also_run_disabled_tests "
                      "--gtest_filter=CodecLibraryTest.DISABLED_ChildBindsFromItsOwnFolder";
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // The child starts in another current folder, so only its own folder
    // can supply the libraries.
    ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                               bin.c_str(), &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Code starts at 1 so a failed GetExitCodeProcess counts as a failure; the child exits 0 only
    // when its one test passes.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    SetEnvironmentVariableA("QX_EXPECT_BOUND", nullptr);
    EXPECT_EQ(code, 0u) << "child with" << (c.with_cipher ? "" : "out") << " enc_dec.dll";
  }
}
