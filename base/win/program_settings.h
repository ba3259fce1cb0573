// The program's few settings: string values under Software\Vandrel\Quellix
// Free, in HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
#ifndef QX_BASE_WIN_PROGRAM_SETTINGS_H_
#define QX_BASE_WIN_PROGRAM_SETTINGS_H_

#include <string>

#include "base/maker_site.h"

// The settings key below both roots.
extern const char kProgramSettingsKey[];

// Which root's value counts when both have one.
enum class SettingPrecedence {
  kUserFirst,     // the user's, then the machine's
  kMachineFirst,  // the machine's, then the user's
};

// The string value name (REG_SZ or REG_EXPAND_SZ, not expanded) from the
// first root that has it; empty when neither has it or it is not a string.
std::string ReadProgramSetting(const char* name, SettingPrecedence precedence);

// The maker's web server: the "Server" setting, or the built-in default.
// The machine's wins: it says where the database that decides what the
// program deletes comes from, which no program of the user may change.
MakerServer ConfiguredMakerServer();

// The maker's report mailbox: the "ReportAddress" setting, or the default.
std::string ConfiguredReportAddress();

#endif  // QX_BASE_WIN_PROGRAM_SETTINGS_H_
