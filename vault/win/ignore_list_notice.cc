/*
 * Shows the kept-file notice at most once per process, remembered in a function-local static.
 */
#include "vault/win/ignore_list_notice.h"

#include "fw/win/message_box.h"
#include "res/resource.h"
#include "vault/ignore_list.h"

bool TellOnceIfIgnoreListFileKept(const CIgnoreList& list) {
  static bool told = false;
  if (told || !list.keeps_file()) return false;
  // Set only when the notice is shown, so earlier calls do not use it up.
  told = true;
  AfxMessageBox(IDS_IGNORE_LIST_FILE_KEPT, MB_ICONEXCLAMATION);
  return true;
}
