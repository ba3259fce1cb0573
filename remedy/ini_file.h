// CIniFile is a small INI store: sections in the order first met, each with
// its entries in the order read or added. Used for WININIT.INI.
#ifndef QX_REMEDY_INI_FILE_H_
#define QX_REMEDY_INI_FILE_H_

#include <string>
#include <utility>
#include <vector>

class Env;

// The file a name stands for: a name without ":" lies in the Windows folder
// (folder + "\" + name, every doubled backslash then collapsed to one); a
// name with ":" is taken as it stands.
std::string IniFilePathFor(const std::string& name, const std::string& windows_folder);

class CIniFile {
 public:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, value
  };

  // Files are read and written through env (the platform's by default).
  explicit CIniFile(Env* env = nullptr);

  // Names the file by IniFilePathFor with the platform's Windows folder.
  void SetFileName(const std::string& name);
  // Names the file by its full path.
  void SetFilePath(const std::string& path) { path_ = path; }
  const std::string& file_path() const { return path_; }

  // Reads the file into the store. False when it cannot be read, or at the
  // first entry line before any section header or without "="; the lines
  // read before that one stay in the store.
  bool Load();

  // Parses text as Load does; for tests and for callers holding the bytes.
  bool LoadFromText(const std::string& text);

  // Appends an entry to the section, which is created at the end if absent.
  // Section names match without regard to case, as Windows reads them.
  void AddEntry(const std::string& section, const std::string& key, const std::string& value);

  // Writes the store to the file: "[name]" CR LF, then "key=value" CR LF for
  // each entry with a non-empty key, then an empty line after each section.
  // The old file stays whole if the write fails.
  bool Save();

  // The bytes Save writes.
  std::string ToText() const;

  const std::vector<Section>& sections() const { return sections_; }

 private:
  Section* FindSection(const std::string& name);
  Section* FindOrAddSection(const std::string& name);

  Env* env_;
  std::string path_;
  std::vector<Section> sections_;
};

#endif  // QX_REMEDY_INI_FILE_H_
