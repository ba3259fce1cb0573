/*
 * Builds and splits the bytes of a quarantine file: a fixed header with the version bytes and
 * signature, the item's 4100-byte record, then a payload. Writers take QuarantineFileImage, which
 * starts from QuarantineFileHeader; readers go through ParseQuarantineFile, which checks the
 * header with IsQuarantineHeader, and then decode a registry value with ReadRegistryValuePayload.
 * Every integer is four bytes, low byte first, through AppendU32 and U32At, so the layout does not
 * depend on the host's byte order.
 */
#include "vault/quarantine_file.h"

#include <cstring>

namespace {

// 1.0 as a little-endian IEEE-754 float.
constexpr char kVersion[4] = {0x00, 0x00, static_cast<char>(0x80), 0x3F};
// The signature with its terminator.
constexpr char kSignature[] = "QRTN_FILE";
// Marks the length of a registry value's own name after its data.
constexpr char kValueNameTag[4] = {'Q', 'X', 'V', 'N'};

// Low byte first: 0x01020304 is appended as 04 03 02 01.
void AppendU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// Needs at + 4 <= s.size(), which each caller checks first; each byte goes through unsigned char
// so a high byte does not sign-extend.
uint32_t U32At(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::string QuarantineFileHeader() {
  std::string header(kQuarantineHeaderSize, '\0');
  std::memcpy(&header[0], kVersion, sizeof kVersion);
  // sizeof counts the terminator, so ten bytes fill offsets 4 to 13 and the rest of the 144 stays
  // zero.
  std::memcpy(&header[4], kSignature, sizeof kSignature);
  return header;
}

bool IsQuarantineHeader(std::string_view bytes) {
  return bytes.size() >= kQuarantineHeaderSize && std::memcmp(bytes.data(), kVersion, sizeof kVersion) == 0;
}

std::string QuarantineFileImage(const QuarantineItem& item, std::string_view payload) {
  std::string image = QuarantineFileHeader();
  image += item.ToBytes();
  image.append(payload.data(), payload.size());
  return image;
}

std::string RegistryValuePayload(uint32_t type, std::string_view data, std::string_view value_name) {
  std::string payload;
  payload.reserve(8 + data.size() + 8);
  AppendU32(&payload, type);
  AppendU32(&payload, static_cast<uint32_t>(data.size()));
  payload.append(data.data(), data.size());
  // Without a "\" in the name the payload is exactly 8 + data size bytes.
  if (value_name.find('\\') != std::string_view::npos) {
    payload.append(kValueNameTag, 4);
    AppendU32(&payload, static_cast<uint32_t>(value_name.size()));
  }
  return payload;
}

ValuePayloadStatus ReadRegistryValuePayload(std::string_view payload, uint32_t* type, std::string* data,
                                            size_t* name_size) {
  if (payload.empty()) return ValuePayloadStatus::kMissing;
  if (payload.size() < 8) return ValuePayloadStatus::kDamaged;
  uint32_t size = U32At(payload, 4);
  // Testing against the length less 8, which cannot wrap once it is at least 8, keeps a huge
  // stored size from overflowing; a 12-byte payload claiming 5 bytes of data fails, since 5 > 4.
  if (size > payload.size() - 8) return ValuePayloadStatus::kDamaged;
  *type = U32At(payload, 0);
  data->assign(payload.data() + 8, size);
  // The trailer counts only with the tag and its four-byte length; anything shorter or tagged
  // otherwise gives 0.
  if (name_size != nullptr) {
    std::string_view rest = payload.substr(8 + size);
    *name_size = rest.size() >= 8 && rest.substr(0, 4) == std::string_view(kValueNameTag, 4) ? U32At(rest, 4) : 0;
  }
  return ValuePayloadStatus::kOk;
}

QuarantineFileStatus ParseQuarantineFile(std::string_view image, QuarantineItem* item,
                                         std::string_view* payload) {
  // The header check tests the size first, so an image under 144 bytes is reported as the wrong
  // version, not as a cut record.
  if (!IsQuarantineHeader(image)) return QuarantineFileStatus::kWrongVersion;
  if (image.size() < kQuarantinePayloadOffset) return QuarantineFileStatus::kNoRecord;
  *item = QuarantineItem::FromBytes(image.substr(kQuarantineHeaderSize, QuarantineItem::kSize));
  *payload = image.substr(kQuarantinePayloadOffset);
  return QuarantineFileStatus::kOk;
}
