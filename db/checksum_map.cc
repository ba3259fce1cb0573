/*
 * An open-addressing hash map from checksum text to threat record. Set keeps the table at most
 * half full by doubling it through Rehash before each insert, so Probe's linear scan always finds
 * the key or an empty slot. Slots point into one shared key text, which is only ever appended to.
 */
#include "db/checksum_map.h"

#include <cstring>
#include <stdexcept>

uint32_t ChecksumMap::Hash(std::string_view key) {
  // FNV-1a: checksum texts are hexadecimal digests, already well spread.
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return h;
}

const ChecksumMap::Slot* ChecksumMap::Probe(std::string_view key, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  // The loop ends only because at least half the slots are empty (a null threat).
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.threat) return &s;
    if (s.hash == hash && KeyOf(s) == key) return &s;
  }
}

ChecksumMap::Slot* ChecksumMap::Probe(std::string_view key, uint32_t hash) {
  return const_cast<Slot*>(static_cast<const ChecksumMap*>(this)->Probe(key, hash));
}

void ChecksumMap::Rehash(size_t slot_count) {
  std::vector<Slot> old;
  old.swap(slots_);
  // Each slot's offset into keys_ stays valid here because the key text is not touched.
  slots_.assign(slot_count, Slot{0, 0, 0, nullptr});
  for (const Slot& s : old)
    if (s.threat) *Probe(KeyOf(s), s.hash) = s;
}

void ChecksumMap::Reserve(size_t count) {
  size_t want = 16;
  while (want < 2 * (count_ + count)) want *= 2;
  if (want > slots_.size()) Rehash(want);
  keys_.reserve(keys_.size() + count * 32);  // the usual key: an MD5 text
}

void ChecksumMap::Set(std::string_view key, const ThreatRecord* threat) {
  if (!threat) throw std::invalid_argument("a checksum entry without its threat");
  if (2 * (count_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const uint32_t hash = Hash(key);
  Slot* s = Probe(key, hash);
  // For a key already present only the threat changes; its text is not appended again.
  if (s->threat) {
    s->threat = threat;
    return;
  }
  if (key.size() > UINT32_MAX || keys_.size() > UINT32_MAX - key.size())
    throw std::length_error("checksum keys too large");
  *s = Slot{hash, static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), threat};
  keys_.append(key.data(), key.size());
  ++count_;
}

const ThreatRecord* ChecksumMap::Find(std::string_view key) const {
  // Also guards the empty table left by Clear, where the probe mask would wrap.
  if (count_ == 0) return nullptr;
  return Probe(key, Hash(key))->threat;
}

void ChecksumMap::Clear() {
  std::vector<Slot>().swap(slots_);
  std::string().swap(keys_);
  count_ = 0;
}

size_t ChecksumMap::MemoryUsage() const {
  return slots_.capacity() * sizeof(Slot) + keys_.capacity();
}
