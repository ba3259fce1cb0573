// What the scan asks of each finding before it counts it: whether the user
// chose to ignore its path. The program answers from its ignore list.
#ifndef QX_SCAN_IGNORE_CHECK_H_
#define QX_SCAN_IGNORE_CHECK_H_

#include <string_view>

class IgnoreCheck {
 public:
  virtual ~IgnoreCheck() = default;
  // Called on the scan thread; implementations guard their own data.
  virtual bool isIgnored(std::string_view path) const = 0;
};

#endif  // QX_SCAN_IGNORE_CHECK_H_
