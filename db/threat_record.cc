/*
 * Maps a danger level to its display word; unknown levels read Medium.
 */
#include "db/threat_record.h"

const char* DangerLevelText(int32_t level) {
  switch (level) {
    case 0:
      return "Low";
    case 2:
      return "High";
    default:
      return "Medium";
  }
}
