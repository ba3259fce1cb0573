// CItemIndex answers whether a candidate found on the machine is an item of
// the database: a multimap by name hash plus an exact checksum map.
#ifndef QX_DB_ITEM_INDEX_H_
#define QX_DB_ITEM_INDEX_H_

#include <cstdint>
#include <string>

struct ThreatRecord;

class CItemIndex {
 public:
  // Adds an item at run time (the heuristic key): upper-cases the path, drops
  // one leading backslash, folds double backslashes, hashes the last part.
  void AddItem(const std::string& path, const std::string& checksum, const ThreatRecord* threat);

  // The checksum map first, then the entries whose name hash is the CRC-32 of
  // the candidate's upper-case last component and whose path occurs in it.
  void FindByPath(std::string candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // The checksum map first, then the first entry whose name hash is the
  // CRC-32 of the whole upper-case candidate.
  void FindByName(std::string candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // (The implementation adds the storage, the loader's fill operations and
  // Clear.)
};

#endif  // QX_DB_ITEM_INDEX_H_
