// The files of the web update in the program folder, and the installed
// database version that dbinfo.dat records.
#ifndef QX_UPDATE_INSTALLED_VERSION_H_
#define QX_UPDATE_INSTALLED_VERSION_H_

#include <cstdint>
#include <string>

class Env;

inline constexpr char kDatabaseFileName[] = "vizuz.dat";
inline constexpr char kDownloadFileName[] = "~vizuz.dat";
inline constexpr char kDbInfoFileName[] = "dbinfo.dat";

// The version of the database the build shipped as vizuz.dat.
uint32_t ShippedDatabaseVersion();

// The installed database's version: the larger of shipped (the database the
// program came with) and dbinfo.dat's (the last update's), so that a fresh
// install, which has no dbinfo.dat, refuses releases older than what it
// shipped with.
uint32_t InstalledVersion(Env* env, const std::string& folder, uint32_t shipped);

// The version in folder's dbinfo.dat, taken from its first 10 bytes; 0 when
// the file is missing or cannot be read.
uint32_t ReadInstalledVersion(Env* env, const std::string& folder);

// Records version in folder's dbinfo.dat, through a temporary file, so that
// the file is never seen empty or half written. False when it cannot be.
bool WriteInstalledVersion(Env* env, const std::string& folder, uint32_t version);

#endif  // QX_UPDATE_INSTALLED_VERSION_H_
