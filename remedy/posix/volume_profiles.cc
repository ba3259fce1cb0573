/*
 * Hands the volume's profile names and folder variables to the profile passes, each profile's
 * index being its position in the volume's Profiles list.
 */
#include "remedy/posix/volume_profiles.h"

#include "scan/posix/offline_volume.h"

std::vector<std::string> VolumeProfiles::ProfileNames() {
  std::vector<std::string> names;
  for (const OfflineProfile& profile : volume_->Profiles()) names.push_back(profile.name);
  return names;
}

std::unique_ptr<FolderSource> VolumeProfiles::Folders(int profile, bool first) {
  return volume_->Folders(profile, first);
}
