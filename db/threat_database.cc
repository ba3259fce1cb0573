#include "db/threat_database.h"

#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "base/env.h"
#include "db/payload_reader.h"

namespace {

const char kHeuristicName[] = "Possible Trojan";
const char kHeuristicDescription[] =
    "Heuristic search is turned on, computer is scanned for possible trojans and other malware "
    "components. If the file is found, this doesn't mean that this is trojan for sure. This means "
    "that this file needs your close attention and checking.";

}  // namespace

// Reads the threat records in two sweeps. The first makes every threat, its
// level and confirm flag set, so that the items can be given their threats
// right away; the second, once the items are in, fills in the texts (most of
// the allocations of the load, which thus wait on nothing).
class CThreatDatabase::ThreatLoader : public PayloadVisitor {
 public:
  explicit ThreatLoader(CThreatDatabase* db) : db_(db) {}

  // The first sweep, from the start of the payload; *end receives the offset
  // past the threats.
  bool MakeThreats(std::string_view payload, size_t* end, std::string* error) {
    texts_ = false;
    TextCuts whole;  // the texts are not looked at yet
    whole.known_none = true;
    return ParsePayloadThreats(payload, this, end, error, &whole);
  }
  // The second sweep over the same bytes.
  bool FillTexts(std::string_view payload, std::string* error) {
    texts_ = true;
    size_t end;
    return ParsePayloadThreats(payload, this, &end, error);
  }

  bool OnThreatCount(uint32_t count) override {
    if (!texts_) {
      db_->threats_.reserve(db_->threats_.size() + count);
      db_->record_index_.reserve(count);
    }
    return true;
  }

  bool OnThreat(uint32_t number, const PayloadThreatView& t, size_t offset) override {
    if (texts_) {
      ThreatRecord* record = db_->record_index_.at(number);
      record->description.assign(t.description.data(), t.description.size());
      record->name.assign(t.name.data(), t.name.size());
      record->url.assign(t.url.data(), t.url.size());
      record->text4.assign(t.text4.data(), t.text4.size());
      record->text5.assign(t.text5.data(), t.text5.size());
      return true;
    }
    if (db_->progress_) db_->progress_->SetPos(static_cast<uint32_t>(offset));
    ThreatRecord* record = db_->NewThreat();
    record->level = t.level;
    record->confirm = t.confirm;
    db_->record_index_.push_back(record);
    return true;
  }

 private:
  CThreatDatabase* db_;
  bool texts_ = false;
};

// Fills one index from its section in two passes over it: the first checks
// every record number and sizes the index's buckets, the second, once the
// threats are read, enters the checksum entries and writes each item, its
// path expanded on the way, straight to its place.
class CThreatDatabase::SectionLoader : public PayloadVisitor {
 public:
  // threat_count: the file's threat count, against which record numbers are
  // checked.
  SectionLoader(CThreatDatabase* db, PayloadSection section, uint32_t threat_count)
      : db_(db), section_(section), index_(&db->Index(section)), count_(threat_count) {}

  // The first pass, from offset at; *end receives the offset past the section.
  bool Plan(std::string_view payload, size_t at, size_t* end, std::string* error) {
    placing_ = false;
    return ParsePayloadSection(payload, section_, at, this, end, error, &cuts_);
  }
  // The second pass over the same bytes; the record index must be complete.
  bool Place(std::string_view payload, size_t at, std::string* error) {
    placing_ = true;
    size_t end;
    cuts_.known_none = cuts_.count == 0;
    return ParsePayloadSection(payload, section_, at, this, &end, error, &cuts_);
  }

  bool OnChecksumCount(PayloadSection, uint32_t count) override {
    if (placing_) index_->ReserveChecksums(count);
    return true;
  }

  bool OnChecksumEntry(PayloadSection, std::string_view key, uint32_t record) override {
    if (placing_)
      index_->SetChecksum(key, db_->record_index_[record]);
    else if (!Known(record, "a checksum entry"))
      return false;
    return true;
  }

  bool OnItemCount(PayloadSection, uint32_t count) override {
    if (placing_) {
      index_->BeginPlacing();
      next_shape_ = 0;
    } else {
      index_->BeginPlan(count);
      shapes_.clear();
      shapes_.reserve(count);  // the reader has checked the count against the bytes
    }
    return true;
  }

  bool OnItem(PayloadSection, const PayloadItemView& item) override {
    const PathVariableTable& vars = db_->path_variables_;
    if (placing_) {
      const PathVariableTable::Expansion path =
          vars.ExpansionOfShape(item.path, shapes_.at(next_shape_++), &scratch_);
      char* to = index_->PlaceItem(item.name_hash, path.size(), item.checksum,
                                   db_->record_index_[item.record_number]);
      PathVariableTable::WriteExpansion(path, to);
    } else {
      if (!Known(item.record_number, "an item")) return false;
      const PathVariableTable::Expansion path = vars.PlanExpansion(item.path, &scratch_);
      shapes_.push_back(path.shape);
      index_->PlanItem(item.name_hash, path.size(), item.checksum.size());
    }
    return true;
  }

  bool OnSectionEnd(PayloadSection, size_t) override {
    if (placing_) index_->EndPlacing();
    return true;
  }

  std::string StopReason() const override { return reason_; }

 private:
  // An entry must not exist without its threat: a number beyond the threats
  // refuses the whole file.
  bool Known(uint32_t record, const char* what) {
    if (record < count_) return true;
    reason_ = std::string(what) + " of section " + PayloadSectionLetter(section_) +
              " names threat " + std::to_string(record) + " but the file holds " +
              std::to_string(count_);
    return false;
  }

  CThreatDatabase* db_;
  PayloadSection section_;
  CItemIndex* index_;
  uint32_t count_;
  bool placing_ = false;
  TextCuts cuts_;  // what the first pass found
  std::vector<uint8_t> shapes_;  // of every item's expansion, by the first pass
  size_t next_shape_ = 0;
  std::string scratch_;  // for the rare path that needs the general expansion
  std::string reason_;
};

CThreatDatabase::CThreatDatabase(FolderSource* source) {
  if (source) {
    path_variables_.Fill(source);
  } else {
    std::unique_ptr<FolderSource> platform = NewPlatformFolderSource();
    path_variables_.Fill(platform.get());
  }
}

CThreatDatabase::~CThreatDatabase() = default;

void CThreatDatabase::Clear() {
  for (CItemIndex& index : indexes_) index.Clear();
  std::vector<const ThreatRecord*>().swap(threats_);
  std::vector<std::unique_ptr<ThreatRecord[]>>().swap(threat_blocks_);
  threat_block_used_ = kThreatBlock;
  std::vector<ThreatRecord*>().swap(record_index_);
}

int CThreatDatabase::Fail(const std::string& reason) {
  last_error_ = reason;
  std::vector<ThreatRecord*>().swap(record_index_);
  return 0;
}

ThreatRecord* CThreatDatabase::NewThreat() {
  if (threat_block_used_ == kThreatBlock) {
    threat_blocks_.emplace_back(new ThreatRecord[kThreatBlock]);
    threat_block_used_ = 0;
  }
  ThreatRecord* record = &threat_blocks_.back()[threat_block_used_++];
  threats_.push_back(record);
  return record;
}

void CThreatDatabase::AddHeuristicThreat() {
  ThreatRecord* record = NewThreat();
  record->name = kHeuristicName;
  record->description = kHeuristicDescription;
  record->level = 1;
  IndexB().AddItem(kHeuristicKey, "", record);
}

int CThreatDatabase::Load() {
  Clear();
  return LoadFile(Env::Default()->ProgramFolder() + "vizuz.dat");
}

int CThreatDatabase::LoadFile(const std::string& path, const std::string& library_folder) {
  Clear();
  std::string image;
  try {
    if (!Env::Default()->ReadFileToString(path, &image))
      return Fail("cannot read the database file " + path);
  } catch (const std::exception& e) {
    return Fail(std::string("reading the database file failed: ") + e.what());
  }
  return LoadFileImage(std::move(image), library_folder);
}

int CThreatDatabase::LoadFileImage(std::string image, const std::string& library_folder) {
  Clear();
  std::string payload;
  try {
    std::string error;
    bool ok = DecodeDatabaseImage(image, &payload, &error, library_folder);
    std::string().swap(image);  // the file's bytes are no longer needed
    if (!ok) return Fail(error);
  } catch (const std::exception& e) {
    return Fail(std::string("decoding the database failed: ") + e.what());
  }
  return LoadPayload(std::move(payload));
}

int CThreatDatabase::LoadPayload(std::string payload) {
  Clear();
  last_error_.clear();
  try {
    if (progress_) progress_->SetRange(static_cast<uint32_t>(payload.size()));
    AddHeuristicThreat();
    std::string error;
    if (!LoadParts(payload, &error)) return Fail(error);
    std::vector<ThreatRecord*>().swap(record_index_);
  } catch (const std::exception& e) {
    return Fail(std::string("loading the database failed: ") + e.what());
  }
  return 1;
}

namespace {

// Runs a function on a thread of its own and waits for it when it goes out
// of scope, however the scope is left.
class JoiningThread {
 public:
  template <typename Fn>
  explicit JoiningThread(Fn fn) : thread_(fn) {}
  ~JoiningThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Tells a waiting thread once whether something it waits for has happened.
class Signal {
 public:
  Signal() : future_(promise_.get_future().share()) {}
  // Says no when left unsaid at the end of the scope. Declared after the
  // thread that waits, it speaks before that thread is joined.
  class SayNoOnExit {
   public:
    explicit SayNoOnExit(Signal* signal) : signal_(signal) {}
    ~SayNoOnExit() { signal_->Say(false); }

   private:
    Signal* signal_;
  };

  void Say(bool happened) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!said_) promise_.set_value(happened);
    said_ = true;
  }
  bool Wait() const { return future_.get(); }

 private:
  std::mutex mutex_;
  std::promise<bool> promise_;
  std::shared_future<bool> future_;
  bool said_ = false;
};

}  // namespace

// Index B holds most of the items. A helper thread reads it while this
// thread reads the threats and the other four sections. The helper finds
// section B by skipping what comes before it (lengths only) and plans B while
// the threats are read; it places B's items once they are.
bool CThreatDatabase::LoadParts(std::string_view payload, std::string* error) {
  uint32_t threat_count = 0;
  if (payload.size() >= 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(payload.data());
    threat_count = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                   uint32_t{p[3]} << 24;
  }

  Signal threats_read;
  bool helper_ok = false;
  std::string helper_error;
  JoiningThread helper([&] {
    try {
      size_t at = 0, end;
      if (!ParsePayloadThreats(payload, nullptr, &at, &helper_error)) return;
      for (PayloadSection s : {kSectionD, kSectionC})
        if (!ParsePayloadSection(payload, s, at, nullptr, &at, &helper_error)) return;
      SectionLoader loader(this, kSectionB, threat_count);
      if (!loader.Plan(payload, at, &end, &helper_error)) return;
      if (!threats_read.Wait()) return;
      helper_ok = loader.Place(payload, at, &helper_error);
    } catch (const std::exception& e) {
      helper_error = std::string("loading the database failed: ") + e.what();
    }
  });
  // Declared after the helper: on an early return it lets the helper go
  // before the helper is joined.
  Signal::SayNoOnExit no_threats(&threats_read);

  size_t at = 0;
  ThreatLoader threats(this);
  if (!threats.MakeThreats(payload, &at, error)) return false;
  threats_read.Say(true);
  for (PayloadSection s : {kSectionD, kSectionC, kSectionB, kSectionA, kSectionE}) {
    const size_t start = at;
    if (s == kSectionB) {  // the helper's: only skipped here
      if (!ParsePayloadSection(payload, s, at, nullptr, &at, error)) return false;
    } else {
      SectionLoader loader(this, s, threat_count);
      if (!loader.Plan(payload, start, &at, error) || !loader.Place(payload, start, error))
        return false;
    }
    if (progress_) progress_->SetPos(static_cast<uint32_t>(at));
  }
  if (!threats.FillTexts(payload, error)) return false;
  helper.Join();
  if (!helper_ok) {
    *error = helper_error;
    return false;
  }
  return true;
}

CItemIndex& CThreatDatabase::Index(PayloadSection s) {
  switch (s) {
    case kSectionD:
      return IndexD();
    case kSectionC:
      return IndexC();
    case kSectionB:
      return IndexB();
    case kSectionA:
      return IndexA();
    default:
      return IndexE();
  }
}
