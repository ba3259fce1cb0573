// The one notice about an ignorelist.dat that could not be read to its end:
// such a file is never overwritten, so changes last only until the program
// ends, and the user hears so once per run, not at every change.
#ifndef QX_VAULT_WIN_IGNORE_LIST_NOTICE_H_
#define QX_VAULT_WIN_IGNORE_LIST_NOTICE_H_

class CIgnoreList;

// Shows the notice when the list keeps its file and the notice has not been
// shown in this run yet; true when it was shown now.
bool TellOnceIfIgnoreListFileKept(const CIgnoreList& list);

#endif  // QX_VAULT_WIN_IGNORE_LIST_NOTICE_H_
