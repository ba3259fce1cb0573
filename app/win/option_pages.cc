#include "app/win/option_pages.h"

bool g_startupLoad = false;  // constant-initialised: false before anything runs

CFont& OptionBoldFont() {
  static CFont font;
  return font;
}
