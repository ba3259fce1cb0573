#include "tools/tips/tips.h"

namespace {

const char* const kTips[] = {
    "Express Search looks where spyware hides most often: the programs started with Windows, the "
    "Windows folder, Program Files, your application data and documents, the running programs and "
    "the cookies.",
    "Deep Search examines every fixed drive and the whole registry. It takes longer than Express "
    "Search and finds what hides elsewhere.",
    "Custom Search lets you choose the drives or the folder to scan, and whether to look at "
    "cookies and at the programs in memory.",
    "Items you put on the Ignore List are skipped by later scans. Open Tools, Ignore List to take "
    "an item off the list again.",
    "Quarantine keeps a copy of each item it removes, so that you can restore it later from "
    "Tools, Quarantine List.",
    "A file that is in use cannot be deleted at once: it is deleted when Windows starts next. "
    "Restart your computer when the program asks you to.",
    "Choose File, Check for updates before you scan, so that the newest spyware database is "
    "used.",
    "Every scan and every removal is written to a log file in the Log folder of the program.",
    "Select a finding and press Show Info to read what the database says about it before you "
    "decide what to do with it.",
};

constexpr size_t kCount = sizeof kTips / sizeof kTips[0];

}  // namespace

size_t TipCount() { return kCount; }

const char* TipText(size_t index) { return kTips[index % kCount]; }

size_t TipSequence::Start(int day_of_year) {
  current_ = static_cast<size_t>(day_of_year > 0 ? day_of_year - 1 : 0) % kCount;
  started_ = true;
  return current_;
}

size_t TipSequence::Next() {
  if (!started_) return Start(1);
  current_ = (current_ + 1) % kCount;
  return current_;
}
