/*
 * Builds and parses the four-line release manifest. ManifestSignedText and FormatReleaseManifest
 * write the version, size and sha256 lines, then the base64 signature line. ParseReleaseManifest
 * reads the same shape back with TakeLine and keeps the exact bytes of the first three lines as
 * signed_text for the signature check. It then validates each value with TakeNumber, IsLowerHex
 * and DecodeBase64.
 */
#include "update/release_manifest.h"

#include "update/base64_text.h"

namespace {

// Takes the next line "key value\n" off text; false when it is not that line.
bool TakeLine(std::string_view* text, std::string_view key, std::string_view* value) {
  const size_t end = text->find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view line = text->substr(0, end);
  // The key must be followed by exactly one space and a non-empty value, so "size 12" passes but
  // "size" or "sizes 12" fail. A carriage return before the line feed stays in the value and fails
  // the later checks.
  if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
    return false;
  *value = line.substr(key.size() + 1);
  text->remove_prefix(end + 1);
  return true;
}

// Plain decimal digits without a sign or leading zero, at most max.
bool TakeNumber(std::string_view digits, uint64_t max, uint64_t* out) {
  // At most 20 digits, as many as uint64_t holds. A leading zero is refused except in "0" itself,
  // so each number has one spelling.
  if (digits.empty() || digits.size() > 20 || (digits[0] == '0' && digits.size() > 1)) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // Rejects the digit that would carry v past max before multiplying. For max 2147483647, v
    // 214748364 with digit 8 fails, since (2147483647-8)/10 is 214748363. Digit 7 passes and gives
    // max exactly.
    if (v > (max - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

bool IsLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string HexOf(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char b : bytes) {
    out += kHex[static_cast<unsigned char>(b) >> 4];
    out += kHex[static_cast<unsigned char>(b) & 15];
  }
  return out;
}

std::string ManifestSignedText(uint32_t version, uint64_t size, std::string_view sha256_hex) {
  return "version " + std::to_string(version) + "\nsize " + std::to_string(size) + "\nsha256 " +
         std::string(sha256_hex) + "\n";
}

std::string FormatReleaseManifest(std::string_view signed_text, std::string_view signature) {
  return std::string(signed_text) + "signature " + EncodeBase64(signature) + "\n";
}

bool ParseReleaseManifest(std::string_view text, ReleaseManifest* out, std::string* error) {
  *out = ReleaseManifest();
  if (text.size() > kMaxManifestSize) {
    *error = "the manifest is longer than " + std::to_string(kMaxManifestSize) + " bytes";
    return false;
  }
  std::string_view rest = text, version, size, sha256, signature;
  if (!TakeLine(&rest, "version", &version) || !TakeLine(&rest, "size", &size) ||
      !TakeLine(&rest, "sha256", &sha256)) {
    *error = "the manifest does not begin with its version, size and sha256 lines";
    return false;
  }
  // The signed text is exactly the bytes the three lines consumed: the prefix of text that rest no
  // longer covers.
  out->signed_text = std::string(text.substr(0, text.size() - rest.size()));
  // Nothing may follow the signature line's line feed.
  if (!TakeLine(&rest, "signature", &signature) || !rest.empty()) {
    *error = "the manifest does not end with one signature line";
    return false;
  }
  uint64_t v = 0;
  if (!TakeNumber(version, kMaxManifestVersion, &v) || v == 0) {
    *error = "the manifest's version is not a number from 1 to " + std::to_string(kMaxManifestVersion);
    return false;
  }
  out->version = static_cast<uint32_t>(v);
  if (!TakeNumber(size, kMaxDatabaseSize, &out->size) || out->size == 0) {
    *error = "the manifest's size is not a number from 1 to " + std::to_string(kMaxDatabaseSize);
    return false;
  }
  if (sha256.size() != 64 || !IsLowerHex(sha256)) {
    *error = "the manifest's sha256 is not 64 lower-case hexadecimal digits";
    return false;
  }
  out->sha256 = std::string(sha256);
  // The signature must be strict base64 that decodes to at least one byte.
  if (!DecodeBase64(signature, &out->signature) || out->signature.empty()) {
    *error = "the manifest's signature is not base64";
    return false;
  }
  return true;
}
