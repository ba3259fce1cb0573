// CUpdateThread is the web update's worker: it runs the update against the
// configured maker's server and reports to the update dialog through
// WM_UPDATE_STATUS, WM_UPDATE_DONE and the progress bar's messages.
#ifndef QX_UPDATE_WIN_UPDATE_THREAD_H_
#define QX_UPDATE_WIN_UPDATE_THREAD_H_

#include <windows.h>

#include <memory>
#include <string>

#include "fw/win/thread.h"
#include "update/win/update_link.h"

class CUpdateThread : public CWinThread {
 public:
  // folder: the program folder whose database is updated.
  CUpdateThread(std::shared_ptr<UpdateLink> link, std::string folder);

  BOOL InitInstance() override { return TRUE; }
  // Waits a second, then the whole update; returns 1.
  int Run() override;

  std::shared_ptr<UpdateLink> m_pLink;  // the windows and the stop flag
  std::string m_folder;
};

#endif  // QX_UPDATE_WIN_UPDATE_THREAD_H_
