#include "db/threat_database.h"

#include <algorithm>
#include <atomic>
#include <deque>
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
// every record number, sizes the index's buckets and notes where every run
// of kChunk items starts; the second, once the threats are made, writes each
// item, its path expanded on the way, straight to its place. The second pass
// goes run by run, from the front by one thread and, when another is free,
// from the back by that one as well.
class CThreatDatabase::SectionLoader : public PayloadVisitor {
 public:
  static constexpr uint32_t kChunk = 4096;
  class Placer;

  // threat_count: the file's threat count, against which record numbers are
  // checked. threats_made: whether the record index is complete already (if
  // not, the checksum entries wait for SetChecksums).
  SectionLoader(CThreatDatabase* db, PayloadSection section, uint32_t threat_count,
                bool threats_made)
      : db_(db),
        section_(section),
        index_(&db->Index(section)),
        count_(threat_count),
        threats_made_(threats_made) {}

  // The first pass, from offset at; *end receives the offset past the
  // section. Then the index is ready for the second.
  bool Plan(std::string_view payload, size_t at, size_t* end, std::string* error) {
    if (!ParsePayloadSection(payload, section_, at, this, end, error, &cuts_)) return false;
    index_->BeginPlacing();
    cuts_.known_none = cuts_.count == 0;  // the second pass need not look into texts
    back_ = chunks_.size();
    return true;
  }

  // Enters the checksum entries set aside, now that the record index is
  // complete (the payload they point into must still be there).
  void SetChecksums() {
    index_->ReserveChecksums(waiting_.size());
    for (const auto& entry : waiting_)
      index_->SetChecksum(entry.first, db_->record_index_[entry.second]);
    std::vector<std::pair<std::string_view, uint32_t>>().swap(waiting_);
  }

  // The next run from the front or from the back, until the two meet; false
  // when none is left.
  bool TakeChunk(bool from_back, size_t* chunk) {
    std::lock_guard<std::mutex> lock(chunks_taken_);
    if (front_ == back_) return false;
    *chunk = from_back ? --back_ : front_++;
    return true;
  }

  // The second pass over every run, from the front, on this thread.
  bool PlaceAll(std::string_view payload, std::string* error);

  // After the second pass: the index takes the placed items.
  void Finish() { index_->EndPlacing(); }

  bool OnChecksumCount(PayloadSection, uint32_t count) override {
    if (threats_made_)
      index_->ReserveChecksums(count);
    else
      waiting_.reserve(count);  // the reader has checked the count against the bytes
    return true;
  }

  bool OnChecksumEntry(PayloadSection, std::string_view key, uint32_t record) override {
    if (!Known(record, "a checksum entry")) return false;
    if (threats_made_)
      index_->SetChecksum(key, db_->record_index_[record]);
    else
      waiting_.push_back({key, record});
    return true;
  }

  bool OnItemCount(PayloadSection, uint32_t count) override {
    index_->BeginPlan(count);
    items_ = count;
    shapes_.reserve(count);  // the reader has checked the count against the bytes
    chunks_.reserve(count / kChunk + 1);
    return true;
  }

  bool OnItem(PayloadSection, const PayloadItemView& item) override {
    if (!Known(item.record_number, "an item")) return false;
    if (shapes_.size() % kChunk == 0) chunks_.push_back(item.offset);
    const PathVariableTable::Expansion path =
        db_->path_variables_.PlanExpansion(item.path, &scratch_);
    shapes_.push_back(path.shape);
    index_->PlanItem(item.name_hash, path.size(), item.checksum.size());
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
  bool threats_made_;
  uint32_t items_ = 0;
  TextCuts cuts_;  // what the first pass found
  std::vector<uint8_t> shapes_;   // of every item's expansion, by the first pass
  std::vector<size_t> chunks_;    // where every run of kChunk items starts
  std::mutex chunks_taken_;
  size_t front_ = 0, back_ = 0;   // the runs not taken yet: [front_, back_)
  std::vector<std::pair<std::string_view, uint32_t>> waiting_;
  std::string scratch_;  // for the rare path that needs the general expansion
  std::string reason_;
};

// Writes the items of a run to their places: from the front as they come,
// or, from the back, all of the run read first and then placed last to
// first. One per thread.
class CThreatDatabase::SectionLoader::Placer : public PayloadVisitor {
 public:
  Placer(SectionLoader* loader, bool from_back) : loader_(loader), from_back_(from_back) {}

  bool PlaceChunk(std::string_view payload, size_t chunk, std::string* error) {
    const uint32_t first = static_cast<uint32_t>(chunk) * kChunk;
    const uint32_t count = std::min(kChunk, loader_->items_ - first);
    next_ = first;
    size_t end;
    TextCuts cuts = loader_->cuts_;
    if (!ParsePayloadItems(payload, loader_->section_, loader_->chunks_[chunk], first, count,
                           this, &end, error, &cuts))
      return false;
    for (size_t i = held_.size(); i-- > 0;) Place(held_[i]);
    held_.clear();
    general_.clear();
    return true;
  }

  bool OnItem(PayloadSection, const PayloadItemView& item) override {
    const CThreatDatabase* db = loader_->db_;
    Held h{item.name_hash,
           db->path_variables_.ExpansionOfShape(item.path, loader_->shapes_.at(next_++), &scratch_),
           item.checksum, db->record_index_[item.record_number]};
    if (h.path.shape == PathVariableTable::Expansion::kGeneral && from_back_) {
      // The general case lives in scratch_: keep a copy of its own.
      general_.push_back(std::string(h.path.head));
      h.path.head = general_.back();
    }
    if (from_back_)
      held_.push_back(h);
    else
      Place(h);
    return true;
  }

 private:
  struct Held {
    uint32_t hash;
    PathVariableTable::Expansion path;
    std::string_view checksum;
    const ThreatRecord* threat;
  };

  void Place(const Held& h) {
    CItemIndex* index = loader_->index_;
    char* to = from_back_ ? index->PlaceItemFromBack(h.hash, h.path.size(), h.checksum, h.threat)
                          : index->PlaceItem(h.hash, h.path.size(), h.checksum, h.threat);
    PathVariableTable::WriteExpansion(h.path, to);
  }

  SectionLoader* loader_;
  bool from_back_;
  uint32_t next_ = 0;
  std::vector<Held> held_;          // a run read from the back, to be placed
  std::deque<std::string> general_;  // their general-case expansions
  std::string scratch_;
};

bool CThreatDatabase::SectionLoader::PlaceAll(std::string_view payload, std::string* error) {
  Placer placer(this, false);
  size_t chunk;
  while (TakeChunk(false, &chunk))
    if (!placer.PlaceChunk(payload, chunk, error)) return false;
  return true;
}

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

int CThreatDatabase::LoadFile(const std::string& path, const std::string& library_folder, Env* env) {
  Clear();
  if (env == nullptr) env = Env::Default();
  std::string image;
  try {
    if (!env->ReadFileToString(path, &image))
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

// Index B holds most of the items. A helper thread plans it while this
// thread makes the threats, then places it from the front while this thread
// reads the other four sections and fills in the threats' texts; then this
// thread places B from the back until the two meet. The helper finds section
// B by skipping what comes before it (lengths only).
bool CThreatDatabase::LoadParts(std::string_view payload, std::string* error) {
  uint32_t threat_count = 0;
  if (payload.size() >= 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(payload.data());
    threat_count = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                   uint32_t{p[3]} << 24;
  }

  SectionLoader b_loader(this, kSectionB, threat_count, false);
  Signal threats_made, b_planned;
  std::atomic<size_t> b_end{0};  // where section B ends, once the helper has read it
  bool helper_ok = false;
  std::string helper_error;
  JoiningThread helper([&] {
    Signal::SayNoOnExit no_plan(&b_planned);
    try {
      size_t at = 0, end;
      if (!ParsePayloadThreats(payload, nullptr, &at, &helper_error)) return;
      for (PayloadSection s : {kSectionD, kSectionC})
        if (!ParsePayloadSection(payload, s, at, nullptr, &at, &helper_error)) return;
      if (!b_loader.Plan(payload, at, &end, &helper_error)) return;
      b_end.store(end, std::memory_order_release);
      if (!threats_made.Wait()) return;
      b_loader.SetChecksums();
      b_planned.Say(true);
      helper_ok = b_loader.PlaceAll(payload, &helper_error);
    } catch (const std::exception& e) {
      helper_error = std::string("loading the database failed: ") + e.what();
    }
  });
  // Declared after the helper: on an early return it lets the helper go
  // before the helper is joined.
  Signal::SayNoOnExit no_threats(&threats_made);

  size_t at = 0;
  ThreatLoader threats(this);
  if (!threats.MakeThreats(payload, &at, error)) return false;
  threats_made.Say(true);
  for (PayloadSection s : {kSectionD, kSectionC, kSectionB, kSectionA, kSectionE}) {
    const size_t start = at;
    if (s == kSectionB) {  // the helper's
      // The texts first: by then the helper has most likely found where B
      // ends, which spares skipping it here.
      if (!threats.FillTexts(payload, error)) return false;
      const size_t known_end = b_end.load(std::memory_order_acquire);
      if (known_end != 0)
        at = known_end;
      else if (!ParsePayloadSection(payload, s, at, nullptr, &at, error))
        return false;
    } else {
      SectionLoader loader(this, s, threat_count, true);
      if (!loader.Plan(payload, start, &at, error) || !loader.PlaceAll(payload, error))
        return false;
      loader.Finish();
    }
    if (progress_) progress_->SetPos(static_cast<uint32_t>(at));
  }
  if (b_planned.Wait()) {
    SectionLoader::Placer placer(&b_loader, true);
    size_t chunk;
    while (b_loader.TakeChunk(true, &chunk))
      if (!placer.PlaceChunk(payload, chunk, error)) return false;
  }
  helper.Join();
  if (!helper_ok) {
    *error = helper_error;
    return false;
  }
  b_loader.Finish();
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
