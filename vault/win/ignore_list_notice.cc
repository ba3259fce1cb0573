#include "vault/win/ignore_list_notice.h"

#include "fw/win/message_box.h"
#include "vault/ignore_list.h"

bool TellOnceIfIgnoreListFileKept(const CIgnoreList& list) {
  static bool told = false;
  if (told || !list.keeps_file()) return false;
  told = true;
  AfxMessageBox(
      "The Ignore list file could not be read to its end, so it is left as it is. "
      "Changes to the Ignore list last until the program ends.",
      MB_ICONEXCLAMATION);
  return true;
}
