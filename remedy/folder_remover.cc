#include "remedy/folder_remover.h"

#include <memory>
#include <vector>

#include "base/env.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"

void CFolderRemover::Throw(uint32_t code) { throw CFExeption(code, host_->ErrorText(code)); }

bool CFolderRemover::Remove(const std::string& path) {
  try {
    RemoveEntry(path);
  } catch (const CFExeption& e) {
    error_text_ = e.text();
    error_code_ = e.code();
    return e.code() == 0;
  }
  return true;
}

void CFolderRemover::RemoveEntry(const std::string& path) {
  FileStat stat;
  bool known = env_->Stat(path, &stat);

  if (known && !stat.folder) {
    if (!ReadOnlyCheck(path)) {
      skipped_ = true;
      return;
    }
    uint32_t error = 0;
    if (!env_->RemoveFile(path, &error)) Throw(error);
    return;
  }

  // A link to a folder elsewhere (junction or symbolic link) is removed
  // itself; walking into it would delete what it points at. A folder is
  // held while it is walked, so that no one can put a link in its place
  // between the look at it and the walk; one that became a link before it
  // was held is not entered either.
  if (!(known && stat.link)) {
    std::unique_ptr<FolderHold> hold = env_->HoldFolder(path);
    FileStat now;
    if (hold && env_->Stat(path, &now) && !now.link) {
      std::string folder = path;
      if (folder.empty() || folder.back() != '\\') folder += '\\';
      std::vector<std::string> names;
      if (env_->ListFolder(folder, &names)) {
        for (const std::string& name : names) RemoveEntry(folder + name);
      }
    }
  }
  uint32_t error = 0;
  if (!env_->RemoveFolder(path, &error) && !skipped_) Throw(error);
}

bool CFolderRemover::ReadOnlyCheck(const std::string& path) {
  FileStat stat;
  if (!env_->Stat(path, &stat)) return false;
  if (!stat.read_only) return true;
  if (!ask_before_read_only_) return env_->MakeWritable(path);

  size_t slash = path.rfind('\\');
  std::string question =
      host_->Text(kIdsReadOnlyQuestion, slash == std::string::npos ? path : path.substr(slash + 1));
  switch (host_->Ask(question, host_->Text(kIdsWarningCaption))) {
    case RemedyHost::kYes:
      return env_->MakeWritable(path);
    case RemedyHost::kNo:
      return false;
    default:  // Cancel, or the box closed: stop the whole removal
      skipped_ = true;
      throw CFExeption(0, host_->ErrorText(0));
  }
}
