/*
 * Parses, holds and writes INI text. Sections are kept in the order first met, and entries are
 * appended to them. Load reads the named file through env and hands the text to LoadFromText. Save
 * turns the store into text with ToText and writes it atomically. SetFileName places a bare name
 * in the Windows folder.
 */
#include "remedy/ini_file.h"

#include "base/ascii_case.h"
#include "base/env.h"
#include "remedy/windows_folder.h"

std::string IniFilePathFor(const std::string& name, const std::string& windows_folder) {
  // A colon marks a drive-qualified name, which is used unchanged.
  if (name.find(':') != std::string::npos) return name;
  std::string joined = windows_folder + "\\" + name;
  std::string path;
  path.reserve(joined.size());
  for (char c : joined) {
    // Each run of backslashes collapses to one: "C:\WINDOWS\" joined with "WININIT.INI" gives
    // "C:\WINDOWS\\WININIT.INI", then "C:\WINDOWS\WININIT.INI".
    if (c == '\\' && !path.empty() && path.back() == '\\') continue;
    path += c;
  }
  return path;
}

CIniFile::CIniFile(Env* env) : env_(env != nullptr ? env : Env::Default()) {}

void CIniFile::SetFileName(const std::string& name) {
  path_ = IniFilePathFor(name, WindowsFolder());
}

bool CIniFile::Load() {
  std::string text;
  if (path_.empty() || !env_->ReadFileToString(path_, &text)) return false;
  return LoadFromText(text);
}

bool CIniFile::LoadFromText(const std::string& text) {
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // After the last line end + 1 passes text.size(), which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF files

    if (line.empty() || line[0] == ';') continue;
    // "[]" opens a section with an empty name.
    if (line[0] == '[' && line.size() >= 2 && line.back() == ']') {
      current = FindOrAddSection(line.substr(1, line.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    // Parsing stops at the first bad line, and the entries read before it stay.
    if (current == nullptr || eq == std::string::npos) return false;
    // The line splits at the first "=", so "a=b=c" gives key "a" and value "b=c", neither trimmed.
    current->entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return true;
}

void CIniFile::AddEntry(const std::string& section, const std::string& key,
                        const std::string& value) {
  FindOrAddSection(section)->entries.emplace_back(key, value);
}

std::string CIniFile::ToText() const {
  std::string text;
  for (const Section& section : sections_) {
    text += "[" + section.name + "]\r\n";
    for (const auto& entry : section.entries) {
      // Entries with an empty key, such as one read from "=x", are not written.
      if (entry.first.empty()) continue;
      text += entry.first + "=" + entry.second + "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

bool CIniFile::Save() {
  if (path_.empty()) return false;
  return env_->WriteFileAtomically(path_, ToText());
}

CIniFile::Section* CIniFile::FindSection(const std::string& name) {
  for (Section& section : sections_) {
    if (EqualsAsciiNoCase(section.name, name)) return &section;
  }
  return nullptr;
}

CIniFile::Section* CIniFile::FindOrAddSection(const std::string& name) {
  if (Section* found = FindSection(name)) return found;
  sections_.push_back(Section{name, {}});
  // The pointer is valid only until another section is added; LoadFromText keeps just the latest
  // one.
  return &sections_.back();
}
