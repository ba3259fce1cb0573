// Without a registry the folders come only from what the caller sets, so the
// platform's source starts empty.
#include "db/path_variables.h"

std::unique_ptr<FolderSource> NewPlatformFolderSource() { return std::make_unique<FolderMap>(); }
