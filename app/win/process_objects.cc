#include "app/win/process_objects.h"

bool g_startupLoad = false;  // constant-initialised: false before anything runs

CFont& OptionBoldFont() {
  static CFont font;
  return font;
}
