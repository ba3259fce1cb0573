// The places that removal, quarantine and the restart deletion never touch,
// whatever a finding says: drive roots, the Windows and system folders and
// the files the system needs to start, the program folders, the profiles and
// shell folders themselves, this program's own folder, and the registry's
// hives with the keys beneath them that the system stands on. One table,
// with the folders taken from this machine's path variables.
#ifndef QX_REMEDY_PROTECTED_PLACES_H_
#define QX_REMEDY_PROTECTED_PLACES_H_

#include <string>
#include <utility>
#include <vector>

class PathVariableTable;
class RemedyHost;

// Why a place stays: the string id (remedy/removal_messages.h) of what the
// place is, and whether the finding only holds it (a folder around it);
// id 0 when it may go.
struct ProtectionReason {
  int id = 0;
  bool holds = false;
};

// The reason as a text in the host's wording (RemedyHost::Text), or in the
// portable one when host is null; "" for no reason.
std::string ReasonText(const ProtectionReason& reason, RemedyHost* host);

class ProtectedPlaces {
 public:
  // The folders of folders (the scan's path variables) and this program's
  // folder; empty slots protect nothing.
  ProtectedPlaces(const PathVariableTable& folders, const std::string& program_folder);

  // Why a finding of this kind at path must stay; "" when it may go.
  // Registry values are never protected; keys, files, modules, cookies,
  // folders and process images are.
  // In the portable wording, as the removal log has it.
  std::string ReasonFor(int finding_kind, const std::string& path) const;
  // The same by string id, for the texts the user is shown.
  ProtectionReason ReasonIdFor(int finding_kind, const std::string& path) const;

 private:
  ProtectionReason ReasonForFileOrFolder(const std::string& path, bool folder) const;
  ProtectionReason ReasonForKey(const std::string& path) const;

  // Upper-case folder paths without a trailing "\", with what they are.
  std::vector<std::pair<std::string, int>> folders_;
  // Folders whose direct sub-folders are protected too (the profiles folder).
  std::vector<std::pair<std::string, int>> parents_;
  // Folders whose contents are protected too (this program's).
  std::vector<std::pair<std::string, int>> trees_;
  // Upper-case full paths of files.
  std::vector<std::pair<std::string, int>> files_;
};

#endif  // QX_REMEDY_PROTECTED_PLACES_H_
