#include "vault/win/quarantine_thread.h"

#include <commctrl.h>

#include <cstdio>
#include <utility>

#include "base/env.h"
#include "remedy/unique_name.h"
#include "remedy/win/item_exists.h"
#include "remedy/win/module_registration.h"
#include "remedy/win/registry_path.h"
#include "remedy/win/removal_engine.h"
#include "res/messages.h"
#include "vault/quarantine_file.h"

namespace {

constexpr DWORD kQuarantineChunk = 512;  // bytes copied between cancel checks
constexpr DWORD kRestoreChunk = 256;

// A file handle closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes the handle; false when the system reports the close failed.
  bool Close() {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    BOOL closed = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE h_;
};

HANDLE CreateNewFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, const void* data, DWORD n) {
  DWORD written = 0;
  return n == 0 || (WriteFile(file, data, n, &written, nullptr) && written == n);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  return WriteAll(file, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Reads exactly n bytes, or fewer at the end of the file.
bool ReadUpTo(HANDLE file, size_t n, std::string* out) {
  out->assign(n, '\0');
  size_t got_total = 0;
  while (got_total < n) {
    DWORD got = 0;
    if (!ReadFile(file, &(*out)[got_total], static_cast<DWORD>(n - got_total), &got, nullptr)) return false;
    if (got == 0) break;
    got_total += got;
  }
  out->resize(got_total);
  return true;
}

// The bytes of a file from its position to its end.
uint64_t BytesLeft(HANDLE file) {
  LARGE_INTEGER size, zero, at;
  zero.QuadPart = 0;
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return 0;
  return size.QuadPart > at.QuadPart ? static_cast<uint64_t>(size.QuadPart - at.QuadPart) : 0;
}

// A progress bar's range is an int: large files are shown in coarser steps.
struct ProgressScale {
  explicit ProgressScale(uint64_t total) {
    while ((total >> shift) > 0x7FFFFFFF) ++shift;
    high = static_cast<int>(total >> shift);
  }
  int Of(uint64_t done) const { return static_cast<int>(done >> shift); }
  int shift = 0;
  int high = 0;
};

// "ROOT\key\path\value": the root, the key path and the value name.
bool SplitValuePath(const std::string& path, HKEY* root, std::string* key_path, std::string* value_name) {
  std::string rest;
  if (!SplitRegistryPath(path, root, &rest)) return false;
  size_t slash = rest.rfind('\\');
  *key_path = slash == std::string::npos ? std::string() : rest.substr(0, slash);
  *value_name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  return true;
}

bool ReadRegistryValue(const std::string& path, DWORD* type, std::string* data) {
  HKEY root;
  std::string key_path, value_name;
  if (!SplitValuePath(path, &root, &key_path, &value_name)) return false;
  HKEY key;
  if (RegOpenKeyExA(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG result = RegQueryValueExA(key, value_name.c_str(), nullptr, type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    data->assign(size, '\0');
    result = RegQueryValueExA(key, value_name.c_str(), nullptr, type,
                              size ? reinterpret_cast<BYTE*>(&(*data)[0]) : nullptr, &size);
    data->resize(size);
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool RegistryValueExists(const std::string& path) {
  DWORD type;
  std::string data;
  return ReadRegistryValue(path, &type, &data);
}

bool RegistryKeyExists(HKEY root, const std::string& key_path) {
  HKEY key;
  if (RegOpenKeyExA(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CQuarantineLink

CQuarantineLink::CQuarantineLink() : m_hMutex(CreateMutexA(nullptr, FALSE, nullptr)) {
  InitializeCriticalSection(&m_failuresLock);
}

CQuarantineLink::~CQuarantineLink() {
  DeleteCriticalSection(&m_failuresLock);
  if (m_hMutex) CloseHandle(m_hMutex);
}

void CQuarantineLink::SetWindows(HWND item_label, HWND counter_label, HWND progress, HWND notify) {
  WaitForSingleObject(m_hMutex, INFINITE);
  m_hItemLabel = item_label;
  m_hCounterLabel = counter_label;
  m_hProgress = progress;
  m_hNotify = notify;
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::Release() {
  // The job may be inside a send to one of these windows, which only this
  // thread can answer: answer sent messages while waiting.
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &m_hMutex, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) break;
    if (r != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  m_hItemLabel = m_hCounterLabel = m_hProgress = m_hNotify = nullptr;
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::Send(HWND CQuarantineLink::*window, UINT message, WPARAM wParam, LPARAM lParam) {
  WaitForSingleObject(m_hMutex, INFINITE);
  if (this->*window != nullptr) SendMessageA(this->*window, message, wParam, lParam);
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::ShowItem(const std::string& path, size_t index, size_t count) {
  std::string item = "Current item: " + path;
  Send(&CQuarantineLink::m_hItemLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(item.c_str()));
  char counter[64];
  std::snprintf(counter, sizeof counter, "%i of %i items", static_cast<int>(index + 1), static_cast<int>(count));
  Send(&CQuarantineLink::m_hCounterLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(counter));
}

void CQuarantineLink::SetRange(int high) { Send(&CQuarantineLink::m_hProgress, PBM_SETRANGE32, 0, high); }

void CQuarantineLink::SetPos(int pos) { Send(&CQuarantineLink::m_hProgress, PBM_SETPOS, pos, 0); }

void CQuarantineLink::Done() { Send(&CQuarantineLink::m_hNotify, WM_QUARANTINE_DONE, 0, 0); }

void CQuarantineLink::AddFailure(const std::string& path) {
  EnterCriticalSection(&m_failuresLock);
  m_failures.push_back(path);
  LeaveCriticalSection(&m_failuresLock);
}

std::vector<std::string> CQuarantineLink::Failures() const {
  EnterCriticalSection(&m_failuresLock);
  std::vector<std::string> copy = m_failures;
  LeaveCriticalSection(&m_failuresLock);
  return copy;
}

// ---------------------------------------------------------------------------
// CQuarantineThread

CQuarantineThread::CQuarantineThread(std::string folder)
    : m_folder(std::move(folder)), m_link(std::make_shared<CQuarantineLink>()) {
  if (m_folder.empty()) m_folder = Env::Default()->ProgramFolder() + "Quarantine\\";
  m_bAutoDelete = FALSE;
}

bool CQuarantineThread::AddItem(int kind, const std::string& path) {
  QuarantineItem item;
  if (!MakeQuarantineItem(kind, path, &item)) return false;
  m_items.push_back(item);
  return true;
}

void CQuarantineThread::AddQuarantineFile(const std::string& path) { m_files.push_back(path); }

BOOL CQuarantineThread::Start(Mode mode) {
  m_mode = mode;
  m_link->ClearCancel();
  m_bAutoDelete = TRUE;
  if (CreateThread()) return TRUE;
  m_bAutoDelete = FALSE;
  return FALSE;
}

int CQuarantineThread::Run() {
  SortByQuarantineKind(&m_items);
  if (m_mode == kRestore) {
    for (size_t i = 0; i < m_files.size(); ++i) {
      std::string item_path;
      if (!Restore(i, m_files[i], &item_path)) m_link->AddFailure(item_path.empty() ? m_files[i] : item_path);
      if (m_link->Cancelled()) break;
    }
  } else if (m_mode == kQuarantine) {
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (!Quarantine(i, m_items[i]) && !m_link->Cancelled()) m_link->AddFailure(std::string(m_items[i].Path()));
      if (m_link->Cancelled()) break;
    }
  }
  m_link->Done();
  return 1;
}

bool CQuarantineThread::Quarantine(size_t index, const QuarantineItem& item) {
  m_link->ShowItem(std::string(item.Path()), index, m_items.size());
  std::string uuid = NewUuidText();
  if (uuid.empty()) return false;
  std::string quarantine_file = m_folder + uuid + ".dat";
  switch (item.kind) {
    case kQuarantineModule: {
      std::string path(item.Path());
      UnregisterModule(path);
      if (QuarantineFile(item, quarantine_file)) return true;
      // The module stays where it was: leave it registered as it was too.
      RegisterModule(path);
      return false;
    }
    case kQuarantineFile:
      return QuarantineFile(item, quarantine_file);
    case kQuarantineRegistryValue:
      return QuarantineRegistryValue(item, quarantine_file);
    case kQuarantineRegistryKey:
      return QuarantineRegistryKey(item, quarantine_file);
    default:
      return true;  // nothing is done for other kinds
  }
}

bool CQuarantineThread::QuarantineFile(const QuarantineItem& item, const std::string& quarantine_file) {
  const std::string path(item.Path());
  FileHandle out(CreateNewFile(quarantine_file));
  if (!out.ok()) return false;  // the item stays where it is
  // Any failure before the original is deleted takes the quarantine file
  // away again and leaves the original as it was.
  auto abandon = [&] {
    out.Close();
    DeleteFileA(quarantine_file.c_str());
    return false;
  };
  if (!WriteAll(out.get(), QuarantineFileImage(item))) return abandon();
  FileHandle in(OpenForReading(path));
  if (!in.ok()) return abandon();

  ProgressScale scale(BytesLeft(in.get()));
  m_link->SetRange(scale.high);
  uint64_t copied = 0;
  int shown = -1;
  char chunk[kQuarantineChunk];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), chunk, sizeof chunk, &got, nullptr)) return abandon();
    if (got == 0) break;
    if (!WriteAll(out.get(), chunk, got)) return abandon();
    copied += got;
    // Moves too small for the bar to show are not sent across threads.
    int pos = scale.Of(copied);
    if (shown < 0 || pos - shown >= scale.high / 512 + 1) {
      m_link->SetPos(pos);
      shown = pos;
    }
    if (m_link->Cancelled()) return abandon();
  }
  m_link->SetPos(scale.Of(copied));
  // The copy is complete and on disk before the original goes.
  if (!FlushFileBuffers(out.get()) || !out.Close()) return abandon();
  in.Close();
  DeleteFileA(path.c_str());
  // An original still in use stays where it is (with its copy in the
  // quarantine); it is not scheduled for deletion at the next start.
  return !ItemExists(path);
}

bool CQuarantineThread::QuarantineRegistryValue(const QuarantineItem& item, const std::string& quarantine_file) {
  const std::string path(item.Path());
  DWORD type = 0;
  std::string data;
  // A value that cannot be read could never be put back: it stays.
  if (!ReadRegistryValue(path, &type, &data)) return false;
  FileHandle out(CreateNewFile(quarantine_file));
  if (!out.ok()) return false;
  if (!WriteAll(out.get(), QuarantineFileImage(item, RegistryValuePayload(type, data))) ||
      !FlushFileBuffers(out.get()) || !out.Close()) {
    out.Close();
    DeleteFileA(quarantine_file.c_str());
    return false;
  }
  DeleteRegistryValue(path);  // shows the system's "Error" text when refused
  return !RegistryValueExists(path);
}

bool CQuarantineThread::QuarantineRegistryKey(const QuarantineItem& item, const std::string& quarantine_file) {
  const std::string path(item.Path());
  HKEY root;
  std::string key_path;
  // A path that names a whole root is never deleted, so never quarantined.
  if (!SplitRegistryPath(path, &root, &key_path) || key_path.empty()) return false;
  FileHandle out(CreateNewFile(quarantine_file));
  if (!out.ok()) return false;
  if (!WriteAll(out.get(), QuarantineFileImage(item)) || !FlushFileBuffers(out.get()) || !out.Close()) {
    out.Close();
    DeleteFileA(quarantine_file.c_str());
    return false;
  }
  DeleteRegistryKey(path);
  return !RegistryKeyExists(root, key_path);
}

bool CQuarantineThread::Restore(size_t index, const std::string& quarantine_file, std::string* item_path) {
  FileHandle in(OpenForReading(quarantine_file));
  if (!in.ok()) return false;
  std::string head;
  if (!ReadUpTo(in.get(), kQuarantinePayloadOffset, &head)) return false;
  QuarantineItem item;
  std::string_view no_payload;
  // A file of another version is never restored (and stays).
  if (ParseQuarantineFile(head, &item, &no_payload) != QuarantineFileStatus::kOk) return false;
  *item_path = std::string(item.Path());
  m_link->ShowItem(*item_path, index, m_files.size());
  if (!item.HasWholePath()) return false;

  bool restored = false;
  switch (item.kind) {
    case kQuarantineModule:
    case kQuarantineFile: {
      FileHandle out(CreateNewFile(*item_path));
      if (!out.ok()) break;  // its folder is gone, or the file cannot be made
      ProgressScale scale(BytesLeft(in.get()));
      m_link->SetRange(scale.high);
      uint64_t copied = 0;
      int shown = -1;
      bool ok = true;
      char chunk[kRestoreChunk];
      for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), chunk, sizeof chunk, &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        if (!WriteAll(out.get(), chunk, got)) {
          ok = false;
          break;
        }
        copied += got;
        int pos = scale.Of(copied);
        if (shown < 0 || pos - shown >= scale.high / 512 + 1) {
          m_link->SetPos(pos);
          shown = pos;
        }
      }
      m_link->SetPos(scale.Of(copied));
      ok = ok && FlushFileBuffers(out.get());
      ok = out.Close() && ok;
      if (!ok) {
        // The quarantine file still holds the item: no half copy is left.
        DeleteFileA(item_path->c_str());
        break;
      }
      if (item.kind == kQuarantineModule) RegisterModule(*item_path);
      restored = true;
      break;
    }
    case kQuarantineRegistryValue: {
      std::string payload;
      uint64_t left = BytesLeft(in.get());
      if (left > 0x7FFFFFFF || !ReadUpTo(in.get(), static_cast<size_t>(left), &payload)) break;
      DWORD type = 0;
      std::string data;
      // Without a whole payload there is no type or data to put back.
      if (ReadRegistryValuePayload(payload, reinterpret_cast<uint32_t*>(&type), &data) != ValuePayloadStatus::kOk)
        break;
      HKEY root;
      std::string key_path, value_name;
      if (!SplitValuePath(*item_path, &root, &key_path, &value_name)) break;
      HKEY key;
      if (RegCreateKeyExA(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        break;
      if (RegSetValueExA(key, value_name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS) {
        RegFlushKey(key);
        restored = true;
      }
      RegCloseKey(key);
      break;
    }
    case kQuarantineRegistryKey: {
      HKEY root;
      std::string key_path;
      if (!SplitRegistryPath(*item_path, &root, &key_path) || key_path.empty()) break;
      HKEY key;
      if (RegCreateKeyExA(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
          ERROR_SUCCESS) {
        RegCloseKey(key);
        restored = true;
      }
      break;
    }
    default:
      break;
  }
  in.Close();
  // Only an item that is back gives up its quarantine file.
  if (restored) DeleteFileA(quarantine_file.c_str());
  return restored;
}
