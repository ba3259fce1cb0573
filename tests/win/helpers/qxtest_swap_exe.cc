// Puts two databases in place of each other, over and over, the way the web
// update does (~vizuz.dat then the swap, then dbinfo.dat), until it is
// ended: FOLDER holds a.dat and b.dat, and vizuz.dat and dbinfo.dat are
// replaced there.
#include <windows.h>

#include <string>

#include "base/env.h"
#include "update/installed_version.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string folder = argv[1];
  Env* env = Env::Default();
  std::string images[2];
  if (!env->ReadFileToString(folder + "a.dat", &images[0]) || !env->ReadFileToString(folder + "b.dat", &images[1]))
    return 1;
  for (unsigned n = 0;; ++n) {
    const std::string& image = images[n % 2];
    std::unique_ptr<WritableFile> file = env->NewWritableFile(folder + kDownloadFileName);
    if (!file) continue;
    // Written in pieces, as a download arrives.
    for (size_t at = 0; at < image.size(); at += 4096) file->Append(image.substr(at, 4096));
    file->Close();
    file.reset();
    if (env->RenameReplacing(folder + kDownloadFileName, folder + kDatabaseFileName))
      WriteInstalledVersion(env, folder, 1 + n % 2);
  }
}
