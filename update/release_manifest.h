// The signed release manifest vizuz.sig that the maker publishes beside
// vizuz.dat: the database's version, size and SHA-256 as text, then the
// maker's RSA signature (PKCS #1 v1.5, SHA-256) over exactly that text.
//
//   version 1201
//   size 48213
//   sha256 <64 lower-case hexadecimal digits>
//   signature <the signature's bytes in base64, as RSA gives them>
//
// Every line ends in a line feed; nothing else may stand in the file.
#ifndef QX_UPDATE_RELEASE_MANIFEST_H_
#define QX_UPDATE_RELEASE_MANIFEST_H_

#include <cstdint>
#include <string>
#include <string_view>

// The manifest's name on the server and beside a database.
inline constexpr char kManifestFileName[] = "vizuz.sig";
// The largest manifest read: a 3072-bit signature needs about 600 bytes.
inline constexpr size_t kMaxManifestSize = 4096;
// The largest database a manifest may announce or an update download.
inline constexpr uint64_t kMaxDatabaseSize = uint64_t{256} << 20;
// The largest version: dbinfo.dat keeps it as a plain positive decimal.
inline constexpr uint32_t kMaxManifestVersion = 0x7FFFFFFF;

struct ReleaseManifest {
  uint32_t version = 0;
  uint64_t size = 0;
  std::string sha256;     // 64 lower-case hexadecimal digits
  std::string signature;  // raw bytes, most significant first
  // The signed text: the first three lines, line feeds included.
  std::string signed_text;
};

// The signed text for a database.
std::string ManifestSignedText(uint32_t version, uint64_t size, std::string_view sha256_hex);
// The whole manifest: the signed text and the signature line.
std::string FormatReleaseManifest(std::string_view signed_text, std::string_view signature);

// Parses a manifest strictly; false with a one-line reason when it is not
// one (any other line, order, spacing or line end, a version of 0 or past
// kMaxManifestVersion, a size of 0 or past kMaxDatabaseSize, a digest that is
// not 64 lower-case hex digits, a signature that is not base64).
bool ParseReleaseManifest(std::string_view text, ReleaseManifest* out, std::string* error);

// Lower-case hexadecimal of bytes.
std::string HexOf(std::string_view bytes);

#endif  // QX_UPDATE_RELEASE_MANIFEST_H_
