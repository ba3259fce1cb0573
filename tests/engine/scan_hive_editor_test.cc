// Deleting values and keys in a hive file of a Windows volume that is not
// running, over hives the tests write: what is kept reads back as it was,
// the copy made first holds the hive as it was, and a hive that may not be
// written is refused with its reason and left byte for byte. Native only.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/env.h"
#include "scan/hive_log.h"
#include "scan/posix/hive_editor.h"
#include "tests/engine/hive_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kName[] = "C:\\WINDOWS\\system32\\config\\SOFTWARE";
const char kRun[] = "Microsoft\\Windows\\CurrentVersion\\Run";

// Public: the cases' own functions prepare the volume.
class HiveEditorTest : public testing::Test {
 public:
  HiveEditorTest() {
    char pattern[] = "/tmp/qxeditXXXXXX";
    root_ = mkdtemp(pattern);
    config_ = root_ + "/WINDOWS/system32/config";
    fs::create_directories(config_);
    hive_ = config_ + "/SOFTWARE";
    copies_ = root_ + "/Hive copies";
    rules_.volume_root = root_;
    rules_.copy_folder = copies_;
  }
  ~HiveEditorTest() override {
    std::error_code ec;
    fs::permissions(hive_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Run with three values (one named in Latin-1 letters) and a binary value
  // larger than a hive keeps in one piece under Big; Vendor with Bad and
  // Good, Bad with a sub-key and values.
  void WriteHive() {
    hivetest::HiveWriter w(hive_);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.String(kRun, "Evil", "C:\\evil.exe"));
    ASSERT_TRUE(w.String(kRun, "Caf\xC3\xA9", "C:\\good.exe", 2));
    ASSERT_TRUE(w.Dword(kRun, "Count", 7));
    ASSERT_TRUE(w.String(kRun, "", "default"));
    ASSERT_TRUE(w.Value("Big", "Blob", 3, std::string(kMaxRewrittenValue + 1, 'b')));
    ASSERT_TRUE(w.String("Big", "Evil", "x"));
    ASSERT_TRUE(w.String("Vendor\\Bad\\Sub", "v", "x"));
    ASSERT_TRUE(w.Dword("Vendor\\Bad", "On", 1));
    ASSERT_TRUE(w.String("Vendor\\Good", "v", "kept"));
    ASSERT_TRUE(w.Commit());
  }

  std::string Read(const std::string& path) {
    std::string bytes;
    Env::Default()->ReadFileToString(path, &bytes);
    return bytes;
  }

  // Every key below the root as "path|name=type:data" lines, in order.
  static std::vector<std::string> Dump(HiveFile* hive) {
    std::vector<std::string> lines;
    std::vector<std::pair<HiveOffset, std::string>> pending = {{hive->Root(), ""}};
    while (!pending.empty()) {
      auto [node, path] = pending.back();
      pending.pop_back();
      lines.push_back(path);
      std::vector<HiveValue> values;
      hive->Values(node, &values);
      for (const HiveValue& v : values) {
        int type = 0;
        std::string data;
        EXPECT_TRUE(hive->ReadValue(v.value, &type, &data));
        std::string shown = data;
        if (type != 1 && type != 2) {  // not text: in hexadecimal, or its size
          shown.clear();
          for (unsigned char c : data) {
            shown.push_back("0123456789ABCDEF"[c >> 4]);
            shown.push_back("0123456789ABCDEF"[c & 15]);
          }
          if (data.size() > 64) shown = std::to_string(data.size()) + " bytes";
        }
        lines.push_back(path + "|" + v.name + "=" + std::to_string(type) + ":" + shown);
      }
      std::vector<HiveChild> children;
      hive->Children(node, &children);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        pending.push_back({it->node, path + "\\" + it->name});
    }
    return lines;
  }

  std::vector<std::string> DumpFile(const std::string& path) {
    std::string error;
    std::unique_ptr<HiveFile> hive = HiveFile::Open(path, "H", &error);
    EXPECT_TRUE(hive) << error;
    if (!hive) return {};
    std::vector<std::string> lines = Dump(hive.get());
    EXPECT_EQ(hive->Damage(), "");
    return lines;
  }

  // The files of the hive's folder and of the copies' folder.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const std::string& folder : {config_, copies_}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::string> Without(std::vector<std::string> lines,
                                          const std::vector<std::string>& gone) {
    for (const std::string& g : gone) {
      auto it = std::find(lines.begin(), lines.end(), g);
      EXPECT_NE(it, lines.end()) << g;
      if (it != lines.end()) lines.erase(it);
    }
    return lines;
  }

  std::string root_, config_, hive_, copies_;
  HiveEditRules rules_;
};

TEST_F(HiveEditorTest, DeletesValuesAndKeysAfterACheckedCopy) {
  WriteHive();
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = Read(hive_);
  const std::vector<std::string> lines = DumpFile(hive_);
  std::string error;
  std::unique_ptr<HiveEditor> editor = HiveEditor::Open(hive_, kName, rules_, &error);
  ASSERT_TRUE(editor) << error;

  // Nothing there: nothing copied, nothing written.
  EXPECT_EQ(editor->DeleteValue(kRun, "Absent", &error), HiveEditor::kMissing);
  EXPECT_EQ(editor->DeleteKey("Vendor\\Absent", &error), HiveEditor::kMissing);
  EXPECT_EQ(editor->DeleteValue("Absent", "Evil", &error), HiveEditor::kMissing);
  EXPECT_EQ(editor->CopyPath(), "");

  EXPECT_EQ(editor->DeleteValue("microsoft\\WINDOWS\\currentversion\\run", "EVIL", &error),
            HiveEditor::kDone)
      << error;
  EXPECT_EQ(editor->DeleteKey("VENDOR\\bad", &error), HiveEditor::kDone) << error;
  // Beside a value too large for libhivex to write back.
  EXPECT_EQ(editor->DeleteValue("Big", "Evil", &error), HiveEditor::kDone) << error;
  EXPECT_EQ(editor->DeleteValue("Vendor\\Bad\\Sub", "v", &error), HiveEditor::kMissing);
  const std::string copy = editor->CopyPath();
  EXPECT_EQ(copy, copies_ + "/C_WINDOWS_system32_config_SOFTWARE.1");
  EXPECT_TRUE(Read(copy) == before);
  EXPECT_TRUE(Read(hive_) == before) << "written before the commit";
  ASSERT_TRUE(editor->Commit(&error)) << error;
  EXPECT_EQ(editor->DeleteKey("Vendor", &error), HiveEditor::kRefused);

  const std::string run = std::string("\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(DumpFile(hive_), Without(lines, {run + "|Evil=1:C:\\evil.exe", "\\Vendor\\Bad",
                                             "\\Vendor\\Bad|On=4:01000000", "\\Vendor\\Bad\\Sub",
                                             "\\Vendor\\Bad\\Sub|v=1:x", "\\Big|Evil=1:x"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\\Big|Blob=3:" + std::to_string(kMaxRewrittenValue + 1) + " bytes"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), run + "|Caf\xE9=2:C:\\good.exe"), lines.end());
  // No temporary file is left; the copy stays.
  EXPECT_EQ(Files(), (std::vector<std::string>{copy, hive_}));

  // A second editing keeps the first copy and makes another.
  editor = HiveEditor::Open(hive_, kName, rules_, &error);
  ASSERT_TRUE(editor) << error;
  EXPECT_EQ(editor->DeleteKey("Vendor", &error), HiveEditor::kDone) << error;
  EXPECT_EQ(editor->CopyPath(), copies_ + "/C_WINDOWS_system32_config_SOFTWARE.2");
  ASSERT_TRUE(editor->Commit(&error)) << error;
  EXPECT_TRUE(Read(copy) == before);
}

TEST_F(HiveEditorTest, HivesThatMayNotBeWrittenAreRefusedAndLeft) {
  struct Case {
    const char* name;
    std::function<void(HiveEditorTest*)> prepare;
    const char* reason;  // after the hive's name
  } cases[] = {
      {"read only", [](HiveEditorTest* t) { t->rules_.read_only = true; },
       "is on a volume opened to be read only"},
      {"hibernated",
       [](HiveEditorTest* t) { std::ofstream(t->root_ + "/hiberfil.sys") << "HIBRxxxx"; },
       "is on a hibernated volume (hiberfil.sys)"},
      {"waking", [](HiveEditorTest* t) { std::ofstream(t->root_ + "/HIBERFIL.SYS") << "wake"; },
       "is on a hibernated volume (hiberfil.sys)"},
      {"read-only file",
       [](HiveEditorTest* t) { fs::permissions(t->hive_, fs::perms::owner_read); },
       "is a read-only file"},
      {"dirty log",
       [](HiveEditorTest* t) {
         std::string image = t->Read(t->hive_);
         hivetest::Put32(&image, 8, 1);  // the second sequence number behind the first
         hivetest::SetHeaderChecksum(&image);
         std::ofstream(t->hive_, std::ios::binary) << image;
       },
       "has changes in its log not yet written to it (Windows did not shut down cleanly), and it has no "
       "transaction log that can be used"},
      {"damaged list",
       [](HiveEditorTest* t) {
         std::string error;
         std::unique_ptr<HiveFile> hive = HiveFile::Open(t->hive_, "H", &error);
         HiveOffset vendor = hive->Find(hive->Root(), "Vendor");
         std::string image = t->Read(t->hive_);
         hivetest::Put32(&image, vendor + 0x20, 0x7FFFFFF0u);  // its sub-key list is nowhere
         std::ofstream(t->hive_, std::ios::binary) << image;
       },
       "is damaged (a list of sub-keys cannot be read)"},
      {"a link",
       [](HiveEditorTest* t) {
         fs::rename(t->hive_, t->root_ + "/elsewhere");
         fs::create_symlink(t->root_ + "/elsewhere", t->hive_);
       },
       "is not a file"},
      {"no hive", [](HiveEditorTest* t) { std::ofstream(t->hive_) << std::string(0x3000, 'x'); },
       "is not a registry hive or is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rules_.read_only = false;
    fs::remove_all(root_);
    fs::create_directories(config_);
    WriteHive();
    ASSERT_FALSE(HasFatalFailure());
    c.prepare(this);
    const std::string before = Read(hive_);
    const std::vector<std::string> files = Files();
    std::string error;
    EXPECT_FALSE(HiveEditor::Open(hive_, kName, rules_, &error));
    EXPECT_EQ(error, std::string(kName) + " " + c.reason + ": it is not changed");
    EXPECT_TRUE(Read(hive_) == before);
    EXPECT_EQ(Files(), files);
    fs::permissions(hive_, fs::perms::owner_all);
  }
  // A hibernation file that Windows has finished with blocks nothing.
  fs::remove_all(root_);
  fs::create_directories(config_);
  WriteHive();
  std::ofstream(root_ + "/hiberfil.sys") << std::string(8, '\0');
  std::string error;
  EXPECT_TRUE(HiveEditor::Open(hive_, kName, rules_, &error)) << error;
}

// Keys are told apart by their names as stored: two whose names the ANSI
// code page shows alike are two keys, and a name with half a UTF-16 pair is
// shown escaped; none marks the hive damaged, and deleting one leaves the
// others.
TEST_F(HiveEditorTest, NamesAreToldApartAsStored) {
  {
    hivetest::HiveWriter w(hive_);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.String("Names\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "v", "a"));  // Привет
    ASSERT_TRUE(w.String("Names\\\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD0\xBA", "v", "b"));  // Ключик
    ASSERT_TRUE(w.String("Names\\\xD0\x9F\xD0\xBF", "v", "c"));                                  // Пп
    ASSERT_TRUE(w.String("Names\\Caf\xC3\xA9", "v", "d"));
    ASSERT_TRUE(w.Commit());
  }
  // "Пп" as stored (UTF-16) becomes a lone high surrogate and an "A".
  std::string image = Read(hive_);
  const std::string stored("\x1F\x04\x3F\x04", 4);
  const size_t at = image.find(stored);
  ASSERT_NE(at, std::string::npos);
  image.replace(at, 4, std::string("\x00\xD8\x41\x00", 4));
  std::ofstream(hive_, std::ios::binary | std::ios::trunc) << image;

  const std::string hello = "[U+041F][U+0440][U+0438][U+0432][U+0435][U+0442]";
  const std::string key = "[U+041A][U+043B][U+044E][U+0447][U+0438][U+043A]";
  const std::string broken = "[U+D800]A";
  auto names = [&]() {
    std::string error;
    std::unique_ptr<HiveFile> hive = HiveFile::Open(hive_, "H", &error);
    EXPECT_TRUE(hive) << error;
    std::vector<std::string> out;
    if (!hive) return out;
    std::vector<HiveChild> children;
    hive->Children(hive->Find(hive->Root(), "Names"), &children);
    for (const HiveChild& c : children) out.push_back(c.name);
    EXPECT_TRUE(hive->CheckAll()) << hive->Damage();
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Caf\xE9", key, hello, broken}));

  std::string error;
  std::unique_ptr<HiveEditor> editor = HiveEditor::Open(hive_, kName, rules_, &error);
  ASSERT_TRUE(editor) << error;
  EXPECT_EQ(editor->DeleteKey("Names\\" + hello, &error), HiveEditor::kDone) << error;
  // libhivex deletes no key whose name it cannot convert: refused with that
  // reason, before anything changed, and the rest goes on.
  EXPECT_EQ(editor->DeleteKey("Names\\" + broken, &error), HiveEditor::kRefused);
  EXPECT_NE(error.find("holds a name that cannot be converted"), std::string::npos) << error;
  ASSERT_TRUE(editor->Commit(&error)) << error;
  EXPECT_EQ(names(), (std::vector<std::string>{"Caf\xE9", key, broken}));
}

// A hive Windows left dirty is changed as recovered from its logs: the
// copies keep the hive and its log as found, the written hive holds what
// only the log had (but what was deleted), and its sequence numbers are
// past every log entry, so Windows applies none of them again.
TEST_F(HiveEditorTest, ADirtyHiveIsChangedAsRecoveredFromItsLogs) {
  WriteHive();
  ASSERT_FALSE(HasFatalFailure());
  const std::string found = Read(hive_);
  {
    hivetest::HiveWriter w(hive_, hivetest::HiveWriter::kKeep);
    ASSERT_TRUE(w.String("Vendor\\Logged", "v", "only in the log"));
    ASSERT_TRUE(w.String("Vendor\\Logged\\Evil", "v", "x"));
    ASSERT_TRUE(w.Commit());
  }
  const std::string logged = Read(hive_);
  const std::string dirty = hivetest::Dirty(found, 40);
  const std::string log = hivetest::LogHeader(dirty, 40, 6) + hivetest::Entry(40, found, logged);
  std::ofstream(hive_, std::ios::binary | std::ios::trunc) << dirty;
  std::ofstream(hive_ + ".LOG1", std::ios::binary) << log;

  std::string error;
  std::unique_ptr<HiveEditor> editor = HiveEditor::Open(hive_, kName, rules_, &error);
  ASSERT_TRUE(editor) << error;
  EXPECT_EQ(editor->DeleteKey("Vendor\\Logged\\Evil", &error), HiveEditor::kDone) << error;
  ASSERT_TRUE(editor->Commit(&error)) << error;
  EXPECT_TRUE(Read(copies_ + "/C_WINDOWS_system32_config_SOFTWARE.1") == dirty);
  EXPECT_TRUE(Read(copies_ + "/C_WINDOWS_system32_config_SOFTWARE.LOG1.1") == log);

  const std::vector<std::string> after = DumpFile(hive_);
  EXPECT_NE(std::find(after.begin(), after.end(), "\\Vendor\\Logged|v=1:only in the log"), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), "\\Vendor\\Logged\\Evil"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "\\Vendor\\Good|v=1:kept"), after.end());
  const std::string written = Read(hive_);
  EXPECT_FALSE(HiveIsDirty(written));
  EXPECT_GT(HiveWord(written, 4), 40u);

  // Without its log the same hive is refused and left as it was.
  std::ofstream(hive_, std::ios::binary | std::ios::trunc) << dirty;
  fs::remove(hive_ + ".LOG1");
  EXPECT_FALSE(HiveEditor::Open(hive_, kName, rules_, &error));
  EXPECT_NE(error.find("has changes in its log not yet written to it"), std::string::npos) << error;
  EXPECT_TRUE(Read(hive_) == dirty);
}

TEST_F(HiveEditorTest, AFailedChangeWritesNothing) {
  struct Case {
    const char* name;
    // Makes the change fail, or what follows it; returns the editor's outcome.
    std::function<bool(HiveEditorTest*, HiveEditor*, std::string*)> act;
    const char* reason;
  } cases[] = {
      {"the copy cannot be made",
       [](HiveEditorTest* t, HiveEditor* e, std::string* error) {
         std::ofstream(t->copies_) << "a file where the folder goes";
         return e->DeleteKey("Vendor\\Bad", error) == HiveEditor::kDone;
       },
       "no copy of C:\\WINDOWS\\system32\\config\\SOFTWARE can be made in"},
      {"the hive changed meanwhile",
       [](HiveEditorTest* t, HiveEditor* e, std::string* error) {
         if (e->DeleteKey("Vendor\\Bad", error) != HiveEditor::kDone) return true;
         std::ofstream(t->hive_, std::ios::binary | std::ios::app) << "x";
         return e->Commit(error);
       },
       "was changed by someone else since it was read: it is not changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    fs::create_directories(config_);
    WriteHive();
    ASSERT_FALSE(HasFatalFailure());
    std::string error;
    std::unique_ptr<HiveEditor> editor = HiveEditor::Open(hive_, kName, rules_, &error);
    ASSERT_TRUE(editor) << error;
    EXPECT_FALSE(c.act(this, editor.get(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Nothing more is changed or written.
    const std::string before = Read(hive_);
    EXPECT_NE(editor->DeleteKey("Vendor", &error), HiveEditor::kDone);
    editor->Commit(&error);
    EXPECT_TRUE(Read(hive_) == before);
    for (const std::string& file : Files())
      EXPECT_EQ(file.find(".qxnew-"), std::string::npos) << file;
  }
}

}  // namespace
#endif  // _WIN32
