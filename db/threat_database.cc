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

// Fills the threat list and the record index from the threat records.
class CThreatDatabase::ThreatLoader : public PayloadVisitor {
 public:
  explicit ThreatLoader(CThreatDatabase* db) : db_(db) {}

  bool OnThreatCount(uint32_t count) override {
    db_->threats_.reserve(db_->threats_.size() + count);
    db_->record_index_.reserve(count);
    return true;
  }

  bool OnThreat(uint32_t, const PayloadThreatView& t, size_t offset) override {
    if (db_->progress_) db_->progress_->SetPos(static_cast<uint32_t>(offset));
    auto record = std::make_unique<ThreatRecord>();
    record->level = t.level;
    record->confirm = t.confirm;
    record->description.assign(t.description.data(), t.description.size());
    record->name.assign(t.name.data(), t.name.size());
    record->url.assign(t.url.data(), t.url.size());
    record->text4.assign(t.text4.data(), t.text4.size());
    record->text5.assign(t.text5.data(), t.text5.size());
    db_->record_index_.push_back(record.get());
    db_->threats_.push_back(std::move(record));
    return true;
  }

 private:
  CThreatDatabase* db_;
};

// Fills one index from its section: items straight into the index (each
// path expanded on the way, the threat still a record number) and checksum
// entries into its checksum map, or, while the threats are still being read
// elsewhere, aside until SetChecksums.
class CThreatDatabase::SectionLoader : public PayloadVisitor {
 public:
  // threat_count: the file's threat count, against which record numbers are
  // checked. checksums_now: whether the record index is complete already.
  SectionLoader(CThreatDatabase* db, CItemIndex* index, uint32_t threat_count, bool checksums_now)
      : db_(db), index_(index), count_(threat_count), checksums_now_(checksums_now) {}

  bool OnChecksumCount(PayloadSection, uint32_t count) override {
    if (checksums_now_)
      index_->ReserveChecksums(count);
    else
      waiting_.reserve(count);
    return true;
  }

  bool OnChecksumEntry(PayloadSection s, std::string_view key, uint32_t record) override {
    if (!Known(record, s, "a checksum entry")) return false;
    if (checksums_now_)
      index_->SetChecksum(key, db_->record_index_[record]);
    else
      waiting_.push_back({key, record});
    return true;
  }

  bool OnItemCount(PayloadSection, uint32_t count) override {
    index_->Reserve(count);
    return true;
  }

  bool OnItem(PayloadSection s, const PayloadItemView& item) override {
    if (!Known(item.record_number, s, "an item")) return false;
    path_.assign(item.path.data(), item.path.size());
    db_->path_variables_.Expand(&path_);
    index_->AppendLoaded(item.name_hash, item.record_number, item.checksum, path_);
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

  std::string StopReason() const override { return reason_; }

 private:
  // An entry must not exist without its threat: a number beyond the threats
  // refuses the whole file.
  bool Known(uint32_t record, PayloadSection s, const char* what) {
    if (record < count_) return true;
    reason_ = std::string(what) + " of section " + PayloadSectionLetter(s) + " names threat " +
              std::to_string(record) + " but the file holds " + std::to_string(count_);
    return false;
  }

  CThreatDatabase* db_;
  CItemIndex* index_;
  uint32_t count_;
  bool checksums_now_;
  std::vector<std::pair<std::string_view, uint32_t>> waiting_;
  std::string path_;  // reused for every expansion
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
  std::vector<std::unique_ptr<ThreatRecord>>().swap(threats_);
  std::vector<const ThreatRecord*>().swap(record_index_);
}

int CThreatDatabase::Fail(const std::string& reason) {
  last_error_ = reason;
  std::vector<const ThreatRecord*>().swap(record_index_);
  return 0;
}

void CThreatDatabase::AddHeuristicThreat() {
  auto record = std::make_unique<ThreatRecord>();
  record->name = kHeuristicName;
  record->description = kHeuristicDescription;
  record->level = 1;
  const ThreatRecord* threat = record.get();
  threats_.push_back(std::move(record));
  IndexB().AddItem(kHeuristicKey, "", threat);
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
    if (!LoadParts(&payload, &error)) return Fail(error);
    std::vector<const ThreatRecord*>().swap(record_index_);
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
// thread reads the threats and the other four sections; then, the payload
// released, both order their indexes. The helper finds section B by skipping
// what comes before it (lengths only) and enters B's checksum entries once
// the threats are read. The payload goes before any index is ordered, so
// that it never sits in memory beside an ordered copy.
bool CThreatDatabase::LoadParts(std::string* payload_text, std::string* error) {
  const std::string_view payload = *payload_text;
  uint32_t threat_count = 0;
  if (payload.size() >= 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(payload.data());
    threat_count = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                   uint32_t{p[3]} << 24;
  }

  Signal threats_read, b_read, payload_released;
  bool helper_ok = false;
  std::string helper_error;
  JoiningThread helper([&] {
    Signal::SayNoOnExit no_b(&b_read);
    try {
      size_t at = 0;
      if (!ParsePayloadThreats(payload, nullptr, &at, &helper_error)) return;
      for (PayloadSection s : {kSectionD, kSectionC})
        if (!ParsePayloadSection(payload, s, at, nullptr, &at, &helper_error)) return;
      SectionLoader loader(this, &IndexB(), threat_count, false);
      if (!ParsePayloadSection(payload, kSectionB, at, &loader, &at, &helper_error)) return;
      if (!threats_read.Wait()) return;
      loader.SetChecksums();
      b_read.Say(true);
      if (!payload_released.Wait()) return;
      if (!IndexB().ResolveAndFinish(record_index_)) {
        helper_error = "an item names a threat that the file does not hold";
        return;
      }
      helper_ok = true;
    } catch (const std::exception& e) {
      helper_error = std::string("loading the database failed: ") + e.what();
    }
  });
  Signal::SayNoOnExit no_threats(&threats_read), no_release(&payload_released);

  size_t at = 0;
  ThreatLoader threats(this);
  if (!ParsePayloadThreats(payload, &threats, &at, error)) return false;
  threats_read.Say(true);
  for (PayloadSection s : {kSectionD, kSectionC, kSectionB, kSectionA, kSectionE}) {
    if (s == kSectionB) {  // the helper's: only skipped here
      if (!ParsePayloadSection(payload, s, at, nullptr, &at, error)) return false;
    } else {
      SectionLoader loader(this, &Index(s), threat_count, true);
      if (!ParsePayloadSection(payload, s, at, &loader, &at, error)) return false;
    }
    if (progress_) progress_->SetPos(static_cast<uint32_t>(at));
  }
  if (b_read.Wait()) {
    std::string().swap(*payload_text);
    payload_released.Say(true);
    // Items know their threat by record number until every section is read.
    for (PayloadSection s : {kSectionD, kSectionC, kSectionA, kSectionE}) {
      if (!Index(s).ResolveAndFinish(record_index_)) {
        *error = "an item names a threat that the file does not hold";
        return false;
      }
    }
  }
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
