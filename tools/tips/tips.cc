/*
 * Cycles an index over the TipCount() tips, wrapping from the last one back to tip 0.
 */
#include "tools/tips/tips.h"

#include "res/tips_resource.h"

size_t TipCount() { return QX_TIP_COUNT; }

size_t TipSequence::Start(int day_of_year) {
  // Day 1, and any day below 1, gives tip 0.
  current_ = static_cast<size_t>(day_of_year > 0 ? day_of_year - 1 : 0) % TipCount();
  started_ = true;
  return current_;
}

size_t TipSequence::Next() {
  if (!started_) return Start(1);
  current_ = (current_ + 1) % TipCount();
  return current_;
}
