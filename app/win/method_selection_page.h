// CQuellixMethodSelection is the wizard page "Select Search Method": Express,
// Deep or Custom, and the start of the tools. It hosts the threat database
// load: at its creation when start-up asks for it, and after an update.
#ifndef QX_APP_WIN_METHOD_SELECTION_PAGE_H_
#define QX_APP_WIN_METHOD_SELECTION_PAGE_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "ui/win/markup_label.h"
#include "ui/win/page_dialog.h"
#include "ui/win/progress_dlg.h"

class CLoadDbThread;
class ScanPlatform;

class CQuellixMethodSelection : public CPageDialog {
 public:
  enum { IDD = 131 };
  enum Method { kExpress = 0, kDeep = 1, kCustom = 2 };

  explicit CQuellixMethodSelection(CWnd* parent = nullptr);
  ~CQuellixMethodSelection() override;

  // 0 Express, 1 Deep, 2 Custom (negative: none).
  int SelectedMethod() const { return m_nMethod; }
  // Builds the process-wide scan options of the method.
  void BuildExpressOptions();
  void BuildDeepOptions();

  // True from the start of a load until its WM_DB_LOADED has been handled.
  bool IsLoading() const { return m_pLoadThread != nullptr; }
  // Empties the database and loads it again (after an update).
  void ReloadDatabase();
  // Whether vizuz.dat is no longer the file the last load read (another
  // instance of the program updated it): its size or last write differs.
  // False before any load.
  bool DatabaseFileChanged() const;

  // The tools the page and the frame's menu start: the ignore list and the
  // quarantined items dialogs, modal.
  void OnIgnoreList();
  void OnQuarantineList();
  // The web update dialog; when it ends with OK, the database is loaded
  // again. Refused while a load runs.
  void OnCheckUpdates();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The description text under the tools, drawn as markup on the page's
  // colour, its link on the configured web server.
  void SetUpDescription();
  void StartLoad();
  void OnDbLoaded(WPARAM result);
  // Frees the load thread once it has ended; pumps sent messages meanwhile
  // so that its last progress messages are answered.
  void FinishLoadThread();

  int m_nMethod;
  CMarkupLabel m_stDescription;
  CProgressDlg m_progress;
  CLoadDbThread* m_pLoadThread;
  // vizuz.dat as the last load began (taken: there was a load): whether it
  // was there, its size and its last write.
  struct FileStamp {
    bool taken = false;
    bool exists = false;
    DWORD size_high = 0, size_low = 0;
    FILETIME written = {};
  };
  static FileStamp StampOfDatabase();
  FileStamp m_loadedStamp;
};

// The platform the search methods take their roots, folders and drives
// from; lives as long as the process, as the options' keys do.
ScanPlatform* OptionPlatform();

#endif  // QX_APP_WIN_METHOD_SELECTION_PAGE_H_
