/*
 * Turns a registry key and everything below it into a tagged byte payload, and writes such a
 * payload back. SaveRegistrySubtree walks the keys depth-first with an explicit stack; for each
 * key, SaveKey appends the key's record and its values and collects the names of its sub-keys, and
 * the size limit is checked after each key. RestoreRegistrySubtree first parses the whole payload
 * through Reader into KeyEntry and ValueEntry views, then creates the keys and writes the values
 * in the order they were saved.
 */
#include "vault/registry_subtree.h"

#include <cstdint>
#include <vector>

#include "remedy/registry_items.h"
#include "scan/registry_store.h"

namespace {

constexpr char kTag[4] = {'Q', 'X', 'K', 'T'};

// Low byte first: 0x01020304 is written as 04 03 02 01.
void AppendU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

void AppendText(std::string* out, std::string_view text) {
  AppendU32(out, static_cast<uint32_t>(text.size()));
  out->append(text.data(), text.size());
}

// Reads the pieces of a payload, never past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  bool Byte(char* c) {
    if (at_ >= bytes_.size()) return false;
    *c = bytes_[at_++];
    return true;
  }
  bool U32(uint32_t* v) {
    // at_ never passes the size, so this subtraction cannot wrap.
    if (bytes_.size() - at_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
  }
  bool Text(std::string_view* text) {
    uint32_t n;
    // n is compared with what remains rather than added to at_, so a huge length cannot overflow
    // the sum.
    if (!U32(&n) || bytes_.size() - at_ < n) return false;
    *text = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// These views point into the payload and are only valid while its bytes live.
struct ValueEntry {
  std::string_view name;
  uint32_t type;
  std::string_view data;
};

struct KeyEntry {
  std::string_view path;
  std::vector<ValueEntry> values;
};

// An empty relative path names the key itself; "a\b" gives display + "\a\b".
std::string Below(const std::string& display, std::string_view relative) {
  return relative.empty() ? display : display + "\\" + std::string(relative);
}

// Reads one key's values and sub-key names into the payload; false when
// any of them could not be read whole.
bool SaveKey(RegistryStore* store, const std::string& display, const std::string& relative, std::string* payload,
             std::vector<std::string>* children) {
  RegKey key = 0;
  // A nonzero return is a failure; nothing has been appended to the payload yet.
  if (OpenKeyPath(store, Below(display, relative), KeyAccess::kRead, &key) != 0) return false;
  bool whole = true;
  uint32_t sub_keys = 0, values = 0;
  // The counts are compared against what the two enumerations actually saw, further down.
  if (store->QueryCounts(key, &sub_keys, &values) != 0) whole = false;
  payload->push_back('K');
  AppendText(payload, relative);
  std::string name, data;
  uint32_t seen = 0;
  // A value whose data failed to read is still appended, but whole then ends the loop and the
  // caller reports kIncomplete.
  for (; whole && store->EnumValue(key, seen, &name); ++seen) {
    uint32_t type = 0;
    if (store->QueryValue(key, name, &type, &data) != 0) whole = false;
    payload->push_back('V');
    AppendText(payload, name);
    AppendU32(payload, type);
    AppendText(payload, data);
  }
  // An enumeration that ended early (a name too long to read) would leave
  // something out that the deletion would then take.
  if (seen != values) whole = false;
  for (seen = 0; whole && store->EnumKey(key, seen, &name); ++seen)
    children->push_back(relative.empty() ? name : relative + "\\" + name);
  if (seen != sub_keys) whole = false;
  store->Close(key);
  return whole;
}

}  // namespace

SubtreeSave SaveRegistrySubtree(RegistryStore* store, const std::string& display, size_t limit,
                                std::string* payload) {
  // assign drops anything the payload held before.
  payload->assign(kTag, sizeof kTag);
  // Parents first, each key's sub-keys in enumeration order.
  std::vector<std::string> pending = {std::string()};
  while (!pending.empty()) {
    std::string relative = std::move(pending.back());
    pending.pop_back();
    std::vector<std::string> children;
    if (!SaveKey(store, display, relative, payload, &children)) return SubtreeSave::kIncomplete;
    // The limit is checked after each whole key, so the payload may exceed it by one key's bytes
    // before the save is refused.
    if (payload->size() > limit) return SubtreeSave::kTooLarge;
    // The children are pushed in reverse so that the first one enumerated is popped next: for
    // children A and B the stack ends with B, A, so A and all of A's subtree come before B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return SubtreeSave::kOk;
}

SubtreeRestore RestoreRegistrySubtree(RegistryStore* store, const std::string& display, std::string_view payload) {
  if (payload.size() < sizeof kTag || payload.substr(0, sizeof kTag) != std::string_view(kTag, sizeof kTag))
    return SubtreeRestore::kDamaged;
  Reader reader(payload.substr(sizeof kTag));
  std::vector<KeyEntry> keys;
  while (!reader.AtEnd()) {
    char mark = 0;
    // The result is ignored on purpose: the loop condition already guarantees a byte is there.
    reader.Byte(&mark);  // there is one: the reader is not at its end
    if (mark == 'K') {
      keys.emplace_back();
      if (!reader.Text(&keys.back().path)) return SubtreeRestore::kDamaged;
      // A relative path never climbs out of the key or names another hive.
      std::string_view path = keys.back().path;
      // For example, "..\Run" or "\x" is refused before anything is written.
      if (path.find("..") != std::string_view::npos || (!path.empty() && (path.front() == '\\' || path.back() == '\\')))
        return SubtreeRestore::kDamaged;
    } else if (mark == 'V' && !keys.empty()) {
      ValueEntry value;
      if (!reader.Text(&value.name) || !reader.U32(&value.type) || !reader.Text(&value.data))
        return SubtreeRestore::kDamaged;
      keys.back().values.push_back(value);
    } else {
      return SubtreeRestore::kDamaged;
    }
  }
  // A payload holding only the tag is damaged.
  if (keys.empty()) return SubtreeRestore::kDamaged;

  for (const KeyEntry& entry : keys) {
    const std::string path = Below(display, entry.path);
    // The restore stops at the first refusal; keys and values written before it stay.
    if (!CreateRegistryKey(store, path)) return SubtreeRestore::kRefused;
    for (const ValueEntry& value : entry.values) {
      if (!WriteRegistryValue(store, {path, std::string(value.name)}, value.type, value.data))
        return SubtreeRestore::kRefused;
    }
  }
  return SubtreeRestore::kOk;
}
