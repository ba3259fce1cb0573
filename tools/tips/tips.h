// The tips of the day, short true notes on using the program kept in the
// library's string table: how many there are, and which one to show next.
#ifndef QX_TOOLS_TIPS_TIPS_H_
#define QX_TOOLS_TIPS_TIPS_H_

#include <cstddef>

size_t TipCount();

// Picks the tips to show: the day's tip first, then each following one.
class TipSequence {
 public:
  // The tip for a day of the year (1..366).
  size_t Start(int day_of_year);
  // The tip after the one last returned.
  size_t Next();

 private:
  size_t current_ = 0;
  bool started_ = false;
};

#endif  // QX_TOOLS_TIPS_TIPS_H_
