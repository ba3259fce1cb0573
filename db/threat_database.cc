#include "db/threat_database.h"

#include <exception>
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

// Fills the database from the parse as it goes: threats into the threat list
// and the record index, checksum entries and items straight into the indexes
// (each path expanded on the way), so nothing is held twice.
class CThreatDatabase::Loader : public PayloadVisitor {
 public:
  explicit Loader(CThreatDatabase* db) : db_(db) {}

  bool OnThreatCount(uint32_t count) override {
    count_ = count;
    db_->threats_.reserve(db_->threats_.size() + count);
    db_->record_index_.reserve(count);
    return true;
  }

  bool OnThreat(uint32_t number, const PayloadThreatView& t, size_t offset) override {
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

  bool OnChecksumEntry(PayloadSection s, std::string_view key, uint32_t record) override {
    if (!Known(record, s, "a checksum entry")) return false;
    Index(s).SetChecksum(key, db_->record_index_[record]);
    return true;
  }

  bool OnChecksumCount(PayloadSection s, uint32_t count) override {
    Index(s).ReserveChecksums(count);
    return true;
  }

  bool OnItemCount(PayloadSection s, uint32_t count) override {
    Index(s).Reserve(count);
    return true;
  }

  bool OnItem(PayloadSection s, const PayloadItemView& item) override {
    if (!Known(item.record_number, s, "an item")) return false;
    path_.assign(item.path.data(), item.path.size());
    db_->path_variables_.Expand(&path_);
    Index(s).AppendLoaded(item.name_hash, item.record_number, item.checksum, path_);
    return true;
  }

  bool OnSectionEnd(PayloadSection, size_t offset) override {
    if (db_->progress_) db_->progress_->SetPos(static_cast<uint32_t>(offset));
    return true;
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

  CItemIndex& Index(PayloadSection s) {
    switch (s) {
      case kSectionD:
        return db_->IndexD();
      case kSectionC:
        return db_->IndexC();
      case kSectionB:
        return db_->IndexB();
      case kSectionA:
        return db_->IndexA();
      default:
        return db_->IndexE();
    }
  }

  CThreatDatabase* db_;
  uint32_t count_ = 0;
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

    Loader loader(this);
    std::string error;
    if (!ParsePayload(payload, &loader, &error)) return Fail(error);

    // Items know their threat by record number until every section is read.
    CItemIndex* order[] = {&IndexD(), &IndexC(), &IndexB(), &IndexA(), &IndexE()};
    for (CItemIndex* index : order)
      if (!index->ResolveThreats(record_index_))
        return Fail("an item names a threat that the file does not hold");

    std::string().swap(payload);
    std::vector<const ThreatRecord*>().swap(record_index_);
    for (CItemIndex* index : order) index->Finish();
  } catch (const std::exception& e) {
    return Fail(std::string("loading the database failed: ") + e.what());
  }
  return 1;
}
