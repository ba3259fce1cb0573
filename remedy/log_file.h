// CLogFile writes one scan or removal log: a new file with a fresh UUID name
// in a log folder below the program folder, written as the bytes are given.
#ifndef QX_REMEDY_LOG_FILE_H_
#define QX_REMEDY_LOG_FILE_H_

#include <cstddef>
#include <memory>
#include <string>

#include "base/env.h"
#include "scan/found_item.h"

// The log folders below the program folder. They come with the installation:
// the program never creates them, and a missing one means no log.
extern const char kFoundLogFolder[];   // "Log\Found\"
extern const char kRemoveLogFolder[];  // "Log\Remove\"

// The program folder joined with one of the folders above.
std::string LogFolderPath(const char* log_folder);

class CLogFile {
 public:
  // Files are written through env (the platform's by default).
  explicit CLogFile(Env* env = nullptr);
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;
  ~CLogFile() { Close(); }

  // Creates folder + UUID text + ".log" (folder ends with a separator);
  // false when the file cannot be created, e.g. the folder is missing.
  bool Open(const std::string& folder);
  bool is_open() const { return file_ != nullptr; }
  // The full path of the open (or last opened) file.
  const std::string& path() const { return path_; }

  // Appends the bytes as they are; each write reaches the file before the
  // call returns, so the log shows what was attempted even if work stops.
  bool Write(const char* data, size_t length);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }

  void Close();

 private:
  Env* env_;
  std::unique_ptr<WritableFile> file_;
  std::string path_;
};

// One scan-log entry: name CR LF TAB type CR LF TAB path CR LF, where type
// is the kind's display name ("" for an unknown kind).
std::string ScanLogEntry(const std::string& threat_name, int kind, const std::string& path);

// One removal-log line: path "=" type CR LF.
std::string RemovalLogLine(const std::string& path, int kind);

// The same for a finding; a finding without a threat logs an empty name.
std::string ScanLogEntry(const FoundItem& finding);
std::string RemovalLogLine(const FoundItem& finding);

// The removal-log line of a finding left in place: path "=" type
// " left in place: " why CR LF.
std::string LeftInPlaceLogLine(const FoundItem& finding, const std::string& why);

#endif  // QX_REMEDY_LOG_FILE_H_
