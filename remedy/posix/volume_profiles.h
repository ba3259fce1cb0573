// The profiles of a Windows volume that is not running, as its hives name
// them: the ProfileSource of the offline rescue.
#ifndef QX_REMEDY_POSIX_VOLUME_PROFILES_H_
#define QX_REMEDY_POSIX_VOLUME_PROFILES_H_

#include "remedy/profile_passes.h"

class OfflineVolume;

class VolumeProfiles : public ProfileSource {
 public:
  // The volume is not owned.
  explicit VolumeProfiles(OfflineVolume* volume) : volume_(volume) {}
  std::vector<std::string> ProfileNames() override;
  std::unique_ptr<FolderSource> Folders(int profile, bool first) override;

 private:
  OfflineVolume* volume_;
};

#endif  // QX_REMEDY_POSIX_VOLUME_PROFILES_H_
