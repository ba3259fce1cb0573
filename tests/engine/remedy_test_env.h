// Stand-ins for the system under the native tests of removal, quarantine and
// restore: files in memory with Windows' rules (names without regard to
// case, folders that must exist, files held open, read-only files, links,
// a disk that fills), a RemedyHost that records what it is asked, and a
// progress that records what a job reports.
#ifndef QX_TESTS_ENGINE_REMEDY_TEST_ENV_H_
#define QX_TESTS_ENGINE_REMEDY_TEST_ENV_H_

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "remedy/remedy_host.h"
#include "vault/quarantine_progress.h"

namespace remedytest {

// All entries live in one map keyed by the upper-cased path with trailing backslashes trimmed, so
// every lookup ignores case. An entry's parent is its key up to the last backslash, and listing,
// FilesIn and the emptiness check all scan the whole map for that parent.
class MemoryEnv : public Env {
 public:
  struct Entry {
    // Kept in the case it was created with, so FilesIn and ListFolder return the original
    // spelling.
    std::string path;  // as created
    bool folder = false;
    bool read_only = false;
    // A link is a folder entry that RemoveFolder removes even while entries below it remain; those
    // entries stay.
    bool link = false;
    std::string data;
  };

  // "C:" and "D:" are the roots; a path such as "C:\" trims to "C:" and finds them.
  MemoryEnv() {
    AddFolder("C:");
    AddFolder("D:");
  }

  // Missing ancestors are created first, recursively, stopping at an existing key or at a path
  // without a backslash. For example, "C:\Program\Log\Remove\" adds C:\Program, then
  // C:\Program\Log, then the folder itself, and stops at C:.
  void AddFolder(const std::string& path) {
    std::string k = Key(path);
    if (entries_.count(k)) return;
    size_t slash = k.rfind('\\');
    if (slash != std::string::npos) AddFolder(path.substr(0, slash));
    Entry& e = entries_[k];
    e.path = Trim(path);
    e.folder = true;
  }
  // The parent chain is created as for AddFolder; an existing file at the path gets its data and
  // read-only flag replaced.
  void AddFile(const std::string& path, const std::string& data, bool read_only = false) {
    std::string k = Key(path);
    AddFolder(Trim(path).substr(0, k.rfind('\\')));
    Entry& e = entries_[k];
    e.path = Trim(path);
    e.data = data;
    e.read_only = read_only;
  }
  // A link to a folder elsewhere, listed as a folder that is a link.
  void AddLink(const std::string& path) {
    AddFolder(path);
    entries_[Key(path)].link = true;
  }
  bool Has(const std::string& path) const { return entries_.count(Key(path)) != 0; }
  std::string Data(const std::string& path) const {
    auto it = entries_.find(Key(path));
    return it == entries_.end() ? std::string("<none>") : it->second.data;
  }
  // The files directly in a folder, by full path.
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> files;
    // Only files directly in the folder are returned, not subfolders and not anything deeper.
    for (const auto& [k, e] : entries_)
      if (!e.folder && ParentKey(k) == Key(folder)) files.push_back(e.path);
    return files;
  }

  // Failures to stage.
  std::set<std::string> held;  // keys of files another program holds without delete sharing
  std::set<std::string> unreadable;  // keys of files whose reads fail
  // A single budget shared by every writer; each Writer decrements it by what it appends.
  long long write_budget = -1;  // bytes that may still be written; -1: no limit
  void Hold(const std::string& path) { held.insert(Key(path)); }
  void MakeUnreadable(const std::string& path) { unreadable.insert(Key(path)); }

  std::string ProgramFolder() override { return "C:\\Program\\"; }

  bool ReadFileToString(const std::string& path, std::string* out) override {
    auto file = OpenShared(path);
    return file != nullptr && ReadToEnd(file.get(), out);
  }
  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override { return OpenShared(path); }
  // Missing paths and folders give null. A held file still opens for reading, because a hold only
  // blocks writing and deletion. An unreadable one opens but fails its reads.
  std::unique_ptr<SequentialFile> OpenShared(const std::string& path) override {
    auto it = entries_.find(Key(path));
    if (it == entries_.end() || it->second.folder) return nullptr;
    return std::make_unique<Reader>(it->second.data, unreadable.count(Key(path)) != 0);
  }

  // The data goes to path + ".~tmp" and is renamed over the target only after Append and Close
  // succeed. When the budget runs out part way, the temp is removed and the target keeps its old
  // data.
  bool WriteFileAtomically(const std::string& path, std::string_view data) override {
    std::string temp = path + ".~tmp";
    auto file = NewWritableFile(temp);
    bool ok = file && file->Append(data) && file->Close();
    if (ok) return RenameReplacing(temp, path);
    RemoveFile(temp, nullptr);
    return false;
  }

  // The parent must be an existing folder; held paths, folders and read-only files are refused. An
  // existing file is emptied before writing starts.
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    std::string k = Key(path);
    auto parent = entries_.find(ParentKey(k));
    if (parent == entries_.end() || !parent->second.folder || held.count(k)) return nullptr;
    auto it = entries_.find(k);
    if (it != entries_.end() && (it->second.folder || it->second.read_only)) return nullptr;
    Entry& e = entries_[k];
    e.path = Trim(path);
    e.data.clear();
    return std::make_unique<Writer>(this, k);
  }

  // The source must be a file, and a held destination refuses; the entry moves to its new key with
  // its flags.
  bool RenameReplacing(const std::string& from, const std::string& to) override {
    auto it = entries_.find(Key(from));
    if (it == entries_.end() || it->second.folder || held.count(Key(to))) return false;
    Entry moved = it->second;
    moved.path = Trim(to);
    entries_.erase(it);
    entries_[Key(to)] = moved;
    return true;
  }

  bool RenameNoReplace(const std::string& from, const std::string& to) override {
    return !Has(to) && RenameReplacing(from, to);
  }

  // Checks run in this order: missing, then folder or read-only (access denied), then held
  // (sharing violation). So a held read-only file reports access denied.
  bool RemoveFile(const std::string& path, uint32_t* error) override {
    std::string k = Key(path);
    auto it = entries_.find(k);
    uint32_t code = 0;
    if (it == entries_.end()) code = kErrorFileNotFound;
    else if (it->second.folder || it->second.read_only) code = kErrorAccessDenied;
    else if (held.count(k)) code = kErrorSharingViolation;
    if (code != 0) return Fail(error, code);
    entries_.erase(it);
    // Runs only after a successful deletion.
    if (after_remove) after_remove(path);
    return true;
  }
  // Run after each file this Env deleted, with its path.
  std::function<void(const std::string&)> after_remove;

  // Folders count as existing too.
  bool FileExists(const std::string& path) override { return Has(path); }

  bool GetFileSize(const std::string& path, uint64_t* size) override {
    auto it = entries_.find(Key(path));
    if (it == entries_.end() || it->second.folder) return false;
    *size = it->second.data.size();
    return true;
  }

  // As on Windows, a missing entry whose parent exists is "file not found", while one whose parent
  // is also missing is "path not found".
  bool Stat(const std::string& path, FileStat* stat, uint32_t* error) override {
    auto it = entries_.find(Key(path));
    if (it == entries_.end())
      return Fail(error, entries_.count(ParentKey(Key(path))) ? kErrorFileNotFound : kErrorPathNotFound);
    stat->folder = it->second.folder;
    stat->read_only = it->second.read_only;
    stat->link = it->second.link;
    return true;
  }

  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    // The hook runs before the lookup, so a test can put a link in the folder's place just before
    // the hold.
    if (before_hold) before_hold(path);
    auto it = entries_.find(Key(path));
    if (it == entries_.end() || !it->second.folder) return nullptr;
    // The folder stays held for as long as the returned object lives.
    return std::make_unique<HeldFolder>(this, Key(path));
  }
  // What another program does to a folder: puts a link to somewhere else in
  // its place. Refused while the folder is held, as Windows refuses to
  // rename or remove a folder that is open without delete sharing.
  bool ReplaceWithLink(const std::string& path) {
    // Returns false when the swap did not happen, which tests record to see which path the walk
    // took.
    std::string k = Key(path);
    if (held_folders_.count(k)) return false;
    auto it = entries_.find(k);
    if (it == entries_.end() || !it->second.folder) return false;
    it->second.link = true;
    return true;
  }
  // Run before each hold and each listing of a folder, with its path.
  std::function<void(const std::string&)> before_hold, before_list;

  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    // The hook runs before the lookup, so a swap made here is seen by this very listing.
    if (before_list) before_list(folder);
    names->clear();
    auto it = entries_.find(Key(folder));
    if (it == entries_.end() || !it->second.folder) return false;
    for (const auto& [k, e] : entries_)
      if (ParentKey(k) == Key(folder)) names->push_back(e.path.substr(e.path.rfind('\\') + 1));
    return true;
  }

  // A held folder refuses with a sharing violation even when it is empty; a non-link folder must
  // have no entries below it.
  bool RemoveFolder(const std::string& path, uint32_t* error) override {
    std::string k = Key(path);
    auto it = entries_.find(k);
    if (it == entries_.end()) return Fail(error, kErrorFileNotFound);
    if (held_folders_.count(k)) return Fail(error, kErrorSharingViolation);
    if (!it->second.folder) return Fail(error, kErrorAccessDenied);
    if (!it->second.link) {
      for (const auto& entry : entries_)
        if (ParentKey(entry.first) == k) return Fail(error, kErrorFolderNotEmpty);
    }
    entries_.erase(it);
    return true;
  }

  // Clears only the read-only flag; folders are accepted too.
  bool MakeWritable(const std::string& path, uint32_t* error) override {
    auto it = entries_.find(Key(path));
    if (it == entries_.end()) return Fail(error, kErrorFileNotFound);
    it->second.read_only = false;
    return true;
  }

 private:
  // The data is copied when the reader is made, so later changes to the entry do not show in it.
  class Reader : public SequentialFile {
   public:
    Reader(std::string data, bool broken) : data_(std::move(data)), broken_(broken) {}
    bool Read(size_t n, char* buf, size_t* got) override {
      *got = 0;
      if (broken_) return false;
      *got = std::min(n, data_.size() - at_);
      data_.copy(buf, *got, at_);
      at_ += *got;
      return true;
    }

   private:
    std::string data_;
    bool broken_;
    size_t at_ = 0;
  };

  // Writes go straight into the map entry by key; if the entry is removed or renamed while open,
  // Append and Close both fail.
  class Writer : public WritableFile {
   public:
    Writer(MemoryEnv* env, std::string key) : env_(env), key_(std::move(key)) {}
    bool Append(std::string_view data) override {
      auto it = env_->entries_.find(key_);
      // Once one append fails, every later one fails as well.
      if (!ok_ || it == env_->entries_.end()) return ok_ = false;
      if (env_->write_budget >= 0) {
        // Only what fits is written: with a budget of 3, appending 5 bytes writes 3, leaves the
        // budget at 0 and returns false.
        size_t room = static_cast<size_t>(std::min<long long>(env_->write_budget, data.size()));
        it->second.data.append(data.data(), room);
        env_->write_budget -= room;
        if (room < data.size()) return ok_ = false;
        return true;
      }
      it->second.data.append(data.data(), data.size());
      return true;
    }
    bool Close() override { return ok_ && env_->entries_.count(key_) != 0; }

   private:
    MemoryEnv* env_;
    std::string key_;
    bool ok_ = true;
  };

  // Holds are counted in a multiset, so two holds on one folder each need their own release; the
  // destructor removes just one.
  class HeldFolder : public FolderHold {
   public:
    HeldFolder(MemoryEnv* env, std::string key) : env_(env), key_(std::move(key)) { env_->held_folders_.insert(key_); }
    ~HeldFolder() override { env_->held_folders_.erase(env_->held_folders_.find(key_)); }

   private:
    MemoryEnv* env_;
    std::string key_;
  };

  static bool Fail(uint32_t* error, uint32_t code) {
    if (error != nullptr) *error = code;
    return false;
  }
  // At least two characters are kept, so "C:\" becomes "C:" and never "C".
  static std::string Trim(const std::string& path) {
    std::string p = path;
    while (p.size() > 2 && p.back() == '\\') p.pop_back();
    return p;
  }
  static std::string Key(const std::string& path) { return UpperCase(Trim(path)); }
  // A key without a backslash, such as a drive root, has the empty parent.
  static std::string ParentKey(const std::string& key) {
    size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
  }

  std::map<std::string, Entry> entries_;
  std::multiset<std::string> held_folders_;
};

// Records what removal and quarantine ask of the system; answers questions
// from a queue (Yes when empty).
class FakeHost : public RemedyHost {
 public:
  // Returns the processes table as it stands and never fails.
  bool ListProcesses(std::vector<ProcessEntry>* list) override {
    *list = processes;
    return true;
  }
  uint32_t OwnProcessId() override { return own_id; }
  // Every attempt is recorded, including a refused one, and only unendable_id is refused.
  bool EndProcess(uint32_t id) override {
    calls.push_back("end " + std::to_string(id));
    return id != unendable_id;
  }
  // The hook runs after the call is recorded, so it can change the Env mid-removal.
  void UnregisterModule(const std::string& path) override {
    calls.push_back("unregister " + path);
    if (while_unregistering) while_unregistering();
  }
  void RegisterModule(const std::string& path) override { calls.push_back("register " + path); }
  bool PlatformFamily(uint32_t* f) override {
    if (!knows_family) return false;
    *f = family;
    return true;
  }
  bool DeleteAtRestart(const std::string& path) override {
    if (refuse_restart_records) return false;
    restart_records.push_back(path);
    return true;
  }
  std::string WindowsFolder() override { return "C:\\WINDOWS"; }
  void RequestQuit() override { quit = true; }
  // Each notice is recorded as caption|text|icon number.
  void Notify(const std::string& text, const std::string& caption, Icon icon) override {
    notices.push_back(caption + "|" + text + "|" + std::to_string(icon));
  }
  // Questions are recorded with "?" and answered from the queue front.
  Answer Ask(const std::string& text, const std::string& caption) override {
    notices.push_back(caption + "|" + text + "|?");
    if (answers.empty()) return kYes;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Confirmations answer No once their queue is empty.
  bool Confirm(const std::string& text, const std::string& caption) override {
    notices.push_back(caption + "|" + text + "|yes/no");
    if (confirmations.empty()) return false;  // the default button
    bool yes = confirmations.front();
    confirmations.pop_front();
    return yes;
  }
  std::string ErrorText(uint32_t code) override { return "error " + std::to_string(code); }

  std::vector<ProcessEntry> processes;
  uint32_t own_id = 1;
  uint32_t unendable_id = 0;  // a process the system refuses to end
  bool knows_family = true;
  uint32_t family = kFamilyNt;
  bool refuse_restart_records = false;
  bool quit = false;
  std::vector<std::string> calls, restart_records, notices;
  std::deque<Answer> answers;
  std::deque<bool> confirmations;
  std::function<void()> while_unregistering;
};

// Records a job's reports; cancels when the bar has moved cancel_at times.
class FakeProgress : public QuarantineProgress {
 public:
  // Counters are one-based: index 0 of 3 is recorded as "1 of 3".
  void ShowItem(const std::string& path, size_t index, size_t count) override {
    items.push_back(path);
    counters.push_back(std::to_string(index + 1) + " of " + std::to_string(count));
  }
  void SetRange(int high) override { ranges.push_back(high); }
  void SetPos(int pos) override {
    positions.push_back(pos);
    // With cancel_at 2, the second SetPos cancels the job; 0 never cancels, and once set it stays
    // set.
    if (cancel_at > 0 && static_cast<int>(positions.size()) >= cancel_at) cancelled = true;
  }
  bool Cancelled() const override { return cancelled; }
  void AddFailure(const std::string& path) override { failures.push_back(path); }
  void AddMoved(const std::string& path) override { moved.push_back(path); }

  int cancel_at = 0;
  bool cancelled = false;
  std::vector<std::string> items, counters, failures, moved;
  std::vector<int> ranges, positions;
};

}  // namespace remedytest

#endif  // QX_TESTS_ENGINE_REMEDY_TEST_ENV_H_
