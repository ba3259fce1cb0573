// Helpers of the scan engine tests: a threat database built from a payload,
// a scratch folder with Windows paths (a mapped drive natively, the temporary
// folder under Windows) and a platform whose registry and process list are
// stand-ins.
#ifndef QX_TESTS_ENGINE_SCAN_TEST_UTIL_H_
#define QX_TESTS_ENGINE_SCAN_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "base/posix/drive_map.h"
#endif

#include "base/crc32.h"
#include "base/env.h"
#include "base/forwarding_env.h"
#include "base/text.h"
#include "db/item_kind.h"
#include "db/item_index.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"
#include "scan/directory_source.h"
#include "scan/found_item.h"
#include "scan/memory_registry.h"
#include "scan/process_source.h"
#include "scan/scan_platform.h"

namespace scantest {

// A payload under construction; record numbers count from 0.
class DbBuilder {
 public:
  int Threat(const std::string& name, int confirm = 0) {
    ThreatRecord t;
    t.name = name;
    t.confirm = confirm;
    payload_.threats.push_back(t);
    return static_cast<int>(payload_.threats.size()) - 1;
  }
  // An item found by path: hashed by its upper-case last component.
  void Item(PayloadSection section, const std::string& path, int record,
            const std::string& checksum = "") {
    std::string upper = UpperCase(path);
    payload_.sections[section].items.push_back(
        {Crc32(LastComponent(upper)), static_cast<uint32_t>(record), checksum, path});
  }
  // A cookie label: hashed as a whole.
  void Label(const std::string& label, int record) {
    payload_.sections[kSectionD].items.push_back(
        {Crc32(UpperCase(label)), static_cast<uint32_t>(record), "", label});
  }
  void Checksum(PayloadSection section, const std::string& md5, int record) {
    payload_.sections[section].checksums.push_back({md5, static_cast<uint32_t>(record)});
  }
  bool Load(CThreatDatabase* db) const { return db->LoadPayload(WritePayload(payload_)) == 1; }
  // The database as a file, for the tools that load one.
  bool WriteFile(const std::string& path) const {
    std::string image, error;
    return EncodeDatabaseImage(WritePayload(payload_), &image, &error) &&
           Env::Default()->WriteFileAtomically(path, image);
  }

 private:
  Payload payload_;
};

// A scratch folder named by a Windows path, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
#ifdef _WIN32
    std::string temp = std::filesystem::temp_directory_path().string();
    while (!temp.empty() && (temp.back() == '\\' || temp.back() == '/')) temp.pop_back();
    for (int i = 0;; ++i) {
      root_ = temp + "\\qxscan" + std::to_string(i);
      std::error_code ec;
      if (std::filesystem::create_directory(root_, ec)) break;
    }
    host_root_ = root_;
#else
    char pattern[] = "/tmp/qxscanXXXXXX";
    host_root_ = mkdtemp(pattern);
    ProcessDriveMap().Add('Q', host_root_);
    root_ = "Q:";
#endif
  }
  ~ScratchFolder() {
#ifdef _WIN32
    // The C++ library cannot delete a Unix special file under Wine (it
    // retries without end), so they go first, by the Unix tool.
    for (const std::string& relative : special_) {
      std::string name = UnixName(relative);
      if (!name.empty()) RunUnixTool("/bin/rm", {"-f", name}, relative, false);
    }
#endif
    std::error_code ec;
    std::filesystem::remove_all(host_root_, ec);
  }

  // "Q:" natively, "C:\...\qxscan0" under Windows.
  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

  std::string Host(const std::string& relative) const {
    std::string host = relative;
#ifndef _WIN32
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    return host_root_ + "/" + host;
#else
    return host_root_ + "\\" + host;
#endif
  }
  void Folder(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }
  void File(const std::string& relative, const std::string& content) const {
    std::ofstream out(Host(relative), std::ios::binary);
    out << content;
  }
  void SizedFile(const std::string& relative, uint64_t size) const {
    File(relative, "");
    std::filesystem::resize_file(Host(relative), size);
  }

  // Unix special files in the folder: a named pipe, and a symbolic link to
  // an absolute Unix path ("/dev/zero") or to another entry of the folder.
  // False when they cannot be made.
  bool Fifo(const std::string& relative) {
#ifdef _WIN32
    special_.push_back(relative);
    return RunUnixTool("/usr/bin/mkfifo", {UnixName(relative)}, relative, true);
#else
    return mkfifo(Host(relative).c_str(), 0644) == 0;
#endif
  }
  bool Symlink(const std::string& target, const std::string& relative) {
#ifdef _WIN32
    std::string to = target[0] == '/' ? target : UnixName(target);
    special_.push_back(relative);
    return RunUnixTool("/bin/ln", {"-s", to, UnixName(relative)}, relative, true);
#else
    std::string to = target[0] == '/' ? target : Host(target);
    return symlink(to.c_str(), Host(relative).c_str()) == 0;
#endif
  }

 private:
#ifdef _WIN32
  // A Windows program cannot make Unix special files, but Wine starts Unix
  // programs as it starts its own, and names a path's Unix file through its
  // export wine_get_unix_file_name. Only under Wine, then, and only for tests.
  std::string UnixName(const std::string& relative) const {
    using UnixNameFn = char*(CDECL*)(const WCHAR*);
    auto unix_name = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return std::string();
    std::string path = Host(relative);
    std::wstring wide(path.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                    &wide[0], static_cast<int>(wide.size())));
    char* name = unix_name(wide.c_str());
    if (name == nullptr) return std::string();
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
  }

  // Starts the tool through the Z: drive and waits until `relative` shows
  // in the folder, or is gone from it (Wine gives no exit code of a Unix
  // program).
  bool RunUnixTool(const std::string& tool, const std::vector<std::string>& args,
                   const std::string& relative, bool shows) const {
    std::string command = tool;
    for (const std::string& a : args) {
      if (a.empty()) return false;
      command += " \"" + a + "\"";
    }
    std::string program = "Z:" + tool;
    for (char& c : program) {
      if (c == '/') c = '\\';
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
      return false;
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(10)) {
      WIN32_FIND_DATAA data;
      HANDLE find = FindFirstFileA(Host(relative).c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
      if ((find != INVALID_HANDLE_VALUE) == shows) return true;
    }
    return false;
  }
#endif

  std::string root_;
  std::string host_root_;
  std::vector<std::string> special_;  // made by Fifo and Symlink
};

// The platform's real directory source; a MemoryRegistry and a listed
// process snapshot stand in for the registry and the process list, which the
// native platform does not have and a test cannot plant under Windows.
class TestPlatform : public ScanPlatform, public ProcessSource {
 public:
  explicit TestPlatform(const PathVariableTable& folders)
      : real_(NewPlatformScanPlatform(folders)) {}

  RegistrySource* Registry() override { return registry_override ? registry_override : &registry; }
  DirectorySource* Directories() override {
    return directories_override ? directories_override : real_->Directories();
  }
  ProcessSource* Processes() override { return this; }

  bool WindowsFolder(std::string* folder) override {
    *folder = windows_folder;
    return !folder->empty();
  }
  bool SpecialFolder(int csidl, std::string* folder) override { return false; }
  uint32_t LogicalDrives() override { return 0; }
  int DriveType(char) override { return 0; }

  int Family() override { return family; }
  bool Snapshot(std::vector<ProcessEntry>* list) override {
    if (on_snapshot) on_snapshot();
    *list = processes;
    return true;
  }

  MemoryRegistry registry;
  RegistrySource* registry_override = nullptr;
  DirectorySource* directories_override = nullptr;
  std::string windows_folder;
  int family = kPlatformNt;
  std::vector<ProcessEntry> processes;
  std::function<void()> on_snapshot;

 private:
  std::unique_ptr<ScanPlatform> real_;
};

// "kind threat path" per finding, for compact comparisons.
// A test's Env derives from the forwarding one and overrides only what it
// watches; by default it forwards to the real Env.
class ForwardingEnv : public ::ForwardingEnv {
 public:
  explicit ForwardingEnv(Env* target = Env::Default()) : ::ForwardingEnv(target) {}
};

// Holds each opening (for a checksum) of a file that `holds` picks until
// Release: the thread reading it is busy with that file for as long as the
// test wants, and the test knows when it has got there.
class HoldingEnv : public ForwardingEnv {
 public:
  explicit HoldingEnv(std::function<bool(const std::string& path)> holds) : holds_(std::move(holds)) {}
  // Holds the one file named so.
  explicit HoldingEnv(const std::string& held_path)
      : HoldingEnv([held_path](const std::string& path) { return path == held_path; }) {}

  // Waits until an opening is held; false when the timeout passed first.
  bool WaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, timeout, [this] { return held_; });
  }
  // Lets the held opening and every later one through.
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    if (holds_(path)) {
      std::unique_lock<std::mutex> lock(mu_);
      held_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    }
    return target()->OpenSequential(path);
  }

 private:
  std::function<bool(const std::string& path)> holds_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
};

inline std::vector<std::string> Describe(const FoundList& found) {
  std::vector<std::string> out;
  for (const FoundItem& f : found)
    out.push_back(std::to_string(f.kind) + " " + (f.threat ? f.threat->name : "?") + " " + f.path);
  return out;
}

}  // namespace scantest

#endif  // QX_TESTS_ENGINE_SCAN_TEST_UTIL_H_
