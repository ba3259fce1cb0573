// Database version numbers as the update reads and writes them: the leading
// decimal digits of a text, compared as unsigned 32-bit values.
#ifndef QX_UPDATE_VERSION_NUMBER_H_
#define QX_UPDATE_VERSION_NUMBER_H_

#include <cstdint>
#include <string>
#include <string_view>

// The number at the start of text, as the C library reads an int: optional
// white space and sign, then digits; 0 without digits; a value past the int
// range stops at its end. Returned as its 32-bit pattern, so "-1" gives
// 0xFFFFFFFF.
uint32_t ParseVersionNumber(std::string_view text);

// Whether the published version is newer than the installed one (unsigned).
inline bool IsNewerVersion(uint32_t published, uint32_t installed) { return published > installed; }

// The version as dbinfo.dat stores it: a signed decimal ("%i"), no line end.
std::string FormatVersionNumber(uint32_t version);

#endif  // QX_UPDATE_VERSION_NUMBER_H_
