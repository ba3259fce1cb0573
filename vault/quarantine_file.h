// The layout of a quarantine file: a 144-byte header whose first four bytes
// are the float 1.0, the item's record, then the payload by kind (the file's
// bytes, a registry value's type, size and data, or a key's subtree, which
// files from before subtrees were kept lack).
// Quarantine files are neither compressed nor enciphered.
#ifndef QX_VAULT_QUARANTINE_FILE_H_
#define QX_VAULT_QUARANTINE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault/quarantine_item.h"

constexpr size_t kQuarantineHeaderSize = 144;
constexpr size_t kQuarantinePayloadOffset = kQuarantineHeaderSize + QuarantineItem::kSize;  // 4244

// The header: version 1.0 (00 00 80 3F), "QRTN_FILE" and a zero, zeros.
std::string QuarantineFileHeader();

// True when the bytes hold a whole header whose version is exactly 1.0; the
// signature is not checked, as in the files the program has always read.
bool IsQuarantineHeader(std::string_view bytes);

// Header, record and payload: a whole quarantine file, or with an empty
// payload the part written before a file's bytes are copied in.
std::string QuarantineFileImage(const QuarantineItem& item, std::string_view payload = {});

// A registry value's payload: type and data size (32-bit little-endian),
// then the data. For a value whose own name holds "\", which the stored
// path alone cannot tell from a sub-key, the data is followed by "QXVN" and
// the name's length (32-bit little-endian); readers that do not know it
// ignore bytes after the data, and every other value is stored as before.
std::string RegistryValuePayload(uint32_t type, std::string_view data, std::string_view value_name = {});

enum class ValuePayloadStatus {
  kOk,
  kMissing,  // no payload at all: the value could not be read when it went in
  kDamaged,  // shorter than its type, size and data say
};
// Reads a registry value's payload. *name_size, when asked for, is the
// length of the value's own name that follows the data, or 0 when none
// does (then the stored path is parsed); other bytes after the data are
// ignored.
ValuePayloadStatus ReadRegistryValuePayload(std::string_view payload, uint32_t* type, std::string* data,
                                            size_t* name_size = nullptr);

enum class QuarantineFileStatus {
  kOk,
  kWrongVersion,  // short of a header, or its version is not 1.0: never listed or restored
  kNoRecord,      // the header is right but the record is cut short
};
// Splits a whole quarantine file into its record and payload.
QuarantineFileStatus ParseQuarantineFile(std::string_view image, QuarantineItem* item,
                                         std::string_view* payload);

#endif  // QX_VAULT_QUARANTINE_FILE_H_
