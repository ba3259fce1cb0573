// Text helpers for the program's single-byte ANSI strings (Windows-1252):
// upper-casing for every comparison with the database, and UTF-8 conversion.
#ifndef QX_BASE_TEXT_H_
#define QX_BASE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Upper-cases in place: CharUpperBuffA on Windows (multi-byte aware), a
// Windows-1252 table natively, which agrees with it on single-byte text.
void UpperCaseInPlace(std::string* text);
std::string UpperCase(std::string_view text);
// The same on size bytes of a caller's buffer (lookups upper-case into a
// buffer of their own instead of a string).
void UpperCaseBuffer(char* text, size_t size);
// The upper-case form of every byte when the code page maps each byte on its
// own (always natively; on Windows when the ANSI code page is single-byte),
// or null when upper-casing has to see whole double-byte characters.
const unsigned char* SingleByteUpperTable();

// Comparison without regard to letter case, by the same upper-casing.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The parts of a Windows path or registry key path between backslashes,
// empty parts (doubled, leading or trailing backslashes) left out.
std::vector<std::string> SplitAtBackslashes(const std::string& path);

// Each byte as its Windows-1252 character; the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);
// One code point appended in UTF-8 (surrogates as they stand).
void AppendUtf8(uint32_t cp, std::string* out);
// False (and *out untouched) when the text is not valid UTF-8 or has a
// character outside Windows-1252, the C1 controls U+0080-U+009F included.
bool Utf8ToCp1252(std::string_view text, std::string* out);

// Text in the system's ANSI code page, the one the ...A functions speak
// (paths, names the system gives), as UTF-8: through UTF-16 on Windows, so a
// double-byte code page converts whole; natively the ANSI code page is
// Windows-1252, as above.
std::string AnsiToUtf8(std::string_view text);

#endif  // QX_BASE_TEXT_H_
