/*
 * Creates log files with fresh UUID names in the log folders below the program folder, appends
 * bytes to them as given, and formats scan and removal log entries that end in CR LF.
 */
#include "remedy/log_file.h"

#include "base/env.h"
#include "base/unique_name.h"
#include "db/item_kind.h"
#include "db/threat_record.h"

const char kFoundLogFolder[] = "Log\\Found\\";
const char kRemoveLogFolder[] = "Log\\Remove\\";

std::string LogFolderPath(const char* log_folder) {
  return Env::Default()->ProgramFolder() + log_folder;
}

CLogFile::CLogFile(Env* env) : env_(env != nullptr ? env : Env::Default()) {}

bool CLogFile::Open(const std::string& folder) {
  // Opening again closes the previous file first, so one CLogFile holds at most one file.
  Close();
  std::string uuid = NewUuidText();
  // Without UUID text no file is made, and path_ keeps its earlier value.
  if (uuid.empty()) return false;
  path_ = folder + uuid + ".log";
  // The bytes go out exactly as given, CR LF included.
  file_ = env_->NewWritableFile(path_);
  // Folders are never made here, so a missing folder makes this fail.
  return file_ != nullptr;
}

bool CLogFile::Write(const char* data, size_t length) {
  if (file_ == nullptr) return false;
  // Append hands the bytes to the system at once: no buffer of ours to flush.
  return file_->Append(std::string_view(data, length));
}

void CLogFile::Close() {
  if (file_ == nullptr) return;
  file_->Close();
  file_.reset();
}

std::string ScanLogEntry(const std::string& threat_name, int kind, const std::string& path) {
  // ScanLogEntry("X", kind, "C:\a.exe") gives "X" CR LF TAB kind-name CR LF TAB "C:\a.exe" CR LF.
  return threat_name + "\r\n\t" + ItemKindName(kind) + "\r\n\t" + path + "\r\n";
}

std::string RemovalLogLine(const std::string& path, int kind) {
  // RemovalLogLine("C:\a.exe", kind) gives "C:\a.exe=" kind-name CR LF.
  return path + "=" + ItemKindName(kind) + "\r\n";
}

std::string ScanLogEntry(const FoundItem& finding) {
  return ScanLogEntry(finding.threat != nullptr ? finding.threat->name : std::string(),
                      finding.kind, finding.path);
}

std::string RemovalLogLine(const FoundItem& finding) {
  return RemovalLogLine(finding.path, finding.kind);
}

std::string LeftInPlaceLogLine(const FoundItem& finding, const std::string& why) {
  // The reason follows the kind name on the same line, so a reader sees both at once.
  return finding.path + "=" + ItemKindName(finding.kind) + " left in place: " + why + "\r\n";
}
