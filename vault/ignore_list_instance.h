// The program's one ignore list, of <program folder>ignorelist.dat: loaded
// at start-up, read by the scan, added to by the results page.
#ifndef QX_VAULT_IGNORE_LIST_INSTANCE_H_
#define QX_VAULT_IGNORE_LIST_INSTANCE_H_

class CIgnoreList;

CIgnoreList& TheIgnoreList();

#endif  // QX_VAULT_IGNORE_LIST_INSTANCE_H_
