// CThreatDatabase is the in-memory threat database: the threats, the five
// item indexes and the path variable table; filled by Load from vizuz.dat.
#ifndef QX_DB_THREAT_DATABASE_H_
#define QX_DB_THREAT_DATABASE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/item_index.h"
#include "db/path_variables.h"
#include "db/payload_reader.h"
#include "db/progress_sink.h"
#include "db/threat_record.h"

class Env;

// The key of the built-in heuristic threat in index B.
inline constexpr char kHeuristicKey[] = "{POSSIBLE TROJAN}";

class CThreatDatabase {
 public:
  // Fills the path variable table from source (not kept), or from the
  // platform's source when null.
  explicit CThreatDatabase(FolderSource* source = nullptr);
  ~CThreatDatabase();
  CThreatDatabase(const CThreatDatabase&) = delete;
  CThreatDatabase& operator=(const CThreatDatabase&) = delete;

  // Deletes every threat and every index entry; keeps the path variable table
  // and the progress sink.
  void Clear();

  // Reads vizuz.dat from the program folder. 1 on success, 0 on failure
  // (LastError says why); after a failure the database is not to be used.
  int Load();
  // The same from another file, read through env (the platform's when
  // null), decoding through the codec libraries of library_folder ("" for
  // the program folder).
  int LoadFile(const std::string& path, const std::string& library_folder = "", Env* env = nullptr);
  // The same from the file's bytes (not named LoadImage: windows.h makes
  // that a macro).
  int LoadFileImage(std::string image, const std::string& library_folder = "");
  // The same from an already decoded payload.
  int LoadPayload(std::string payload);

  // The sink the next loads advance (null: none). Not owned.
  void SetProgressWindow(ProgressSink* sink) { progress_ = sink; }

  CItemIndex& IndexA() { return indexes_[0]; }
  CItemIndex& IndexB() { return indexes_[1]; }
  CItemIndex& IndexC() { return indexes_[2]; }
  CItemIndex& IndexD() { return indexes_[3]; }
  CItemIndex& IndexE() { return indexes_[4]; }
  const CItemIndex& IndexA() const { return indexes_[0]; }
  const CItemIndex& IndexB() const { return indexes_[1]; }
  const CItemIndex& IndexC() const { return indexes_[2]; }
  const CItemIndex& IndexD() const { return indexes_[3]; }
  const CItemIndex& IndexE() const { return indexes_[4]; }

  // The threats in load order; the first is the built-in heuristic threat.
  const std::vector<const ThreatRecord*>& Threats() const { return threats_; }

  PathVariableTable& PathVariables() { return path_variables_; }
  const PathVariableTable& PathVariables() const { return path_variables_; }

  // One line saying why the last load failed; empty after a success.
  const std::string& LastError() const { return last_error_; }

 private:
  class ThreatLoader;
  class SectionLoader;

  // Reads the threats and the five sections of a decoded payload into the
  // database (index B on a helper thread). False with a reason on failure.
  bool LoadParts(std::string_view payload, std::string* error);
  CItemIndex& Index(PayloadSection section);

  int Fail(const std::string& reason);
  // A new empty threat at the end of the list.
  ThreatRecord* NewThreat();
  void AddHeuristicThreat();

  CItemIndex indexes_[5];  // A to E
  std::vector<const ThreatRecord*> threats_;
  // The threats themselves, in blocks that never move: a block allocation
  // for many threats rather than one each, and their addresses stay valid
  // while more are added.
  static constexpr size_t kThreatBlock = 1024;
  std::vector<std::unique_ptr<ThreatRecord[]>> threat_blocks_;
  size_t threat_block_used_ = kThreatBlock;
  // Record number -> threat; dense, so a vector serves as the ordered map.
  // Only meaningful while loading.
  std::vector<ThreatRecord*> record_index_;
  ProgressSink* progress_ = nullptr;
  PathVariableTable path_variables_;
  std::string last_error_;
};

#endif  // QX_DB_THREAT_DATABASE_H_
