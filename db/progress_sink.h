// ProgressSink is where the loader reports how far it has got: on Windows a
// progress bar, in tools and tests whatever wants to watch.
#ifndef QX_DB_PROGRESS_SINK_H_
#define QX_DB_PROGRESS_SINK_H_

#include <cstdint>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // The range becomes 0 .. high.
  virtual void SetRange(uint32_t high) = 0;
  virtual void SetPos(uint32_t pos) = 0;
};

#endif  // QX_DB_PROGRESS_SINK_H_
