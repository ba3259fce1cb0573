/*
 * Runs the database update on the worker thread and turns its reports into what the dialog takes.
 * Statuses and progress become messages sent or posted through the shared link, while notices and
 * refusals become message boxes of the worker's own. LinkObserver holds only a raw pointer to the
 * link. The thread's shared_ptr keeps the link alive for as long as Run, and with it the observer,
 * lasts. The stop request and the replacement's begin and end go straight to the link's state,
 * where the dialog reads them.
 */
#include "update/win/update_thread.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "update/update_observer.h"
#include "update/win/machine_update.h"

namespace {

// The update's reports as the dialog takes them: window messages through
// the link, and message boxes of the worker's own.
class LinkObserver : public UpdateObserver {
 public:
  explicit LinkObserver(UpdateLink* link) : link_(link) {}

  void ShowStatus(UpdateStatus status) override {
    // Any status other than connecting or requesting, downloading included, shows the downloading
    // text.
    UINT id = status == UpdateStatus::kConnecting   ? IDS_UPDATE_CONNECTING
              : status == UpdateStatus::kRequesting ? IDS_UPDATE_REQUESTING
                                                    : IDS_UPDATE_DOWNLOADING;
    std::string text = AfxLoadString(id);
    // Sent, so the text stays valid while the dialog copies it.
    link_->SendToDialog(WM_UPDATE_STATUS, reinterpret_cast<WPARAM>(text.c_str()), 0);
  }
  void SetProgressRange(uint32_t size) override {
    link_->SendToProgress(PBM_SETRANGE32, 0, static_cast<LPARAM>(size));
  }
  void SetProgressPos(uint32_t pos) override { link_->SendToProgress(PBM_SETPOS, static_cast<WPARAM>(pos), 0); }
  // Any notice other than up to date or another update running shows the done text, in a box given
  // no owner window.
  void Inform(UpdateNotice notice) override {
    UINT id = IDS_UPDATE_DONE;
    if (notice == UpdateNotice::kUpToDate) id = IDS_UPDATE_UP_TO_DATE;
    if (notice == UpdateNotice::kAnotherUpdateRunning) id = IDS_UPDATE_RUNNING;
    std::string text = AfxLoadString(id);
    QxMessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
  }
  void Refuse(ReleaseVerdict, const std::string& message) override {
    QxMessageBox(nullptr, message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
  }
  // Posted, so the worker goes on without waiting for the dialog; SendDone below waits for its
  // answer, and both are dropped once the dialog has closed the link.
  void PostDone(uint32_t first, uint32_t second) override { link_->PostToDialog(WM_UPDATE_DONE, first, second); }
  void SendDone(uint32_t first, uint32_t second) override { link_->SendToDialog(WM_UPDATE_DONE, first, second); }
  bool StopRequested() override { return link_->StopRequested(); }
  bool BeginReplace() override { return link_->BeginReplace(); }
  void EndReplace(bool replaced) override { link_->EndReplace(replaced); }

 private:
  UpdateLink* link_;
};

}  // namespace

CUpdateThread::CUpdateThread(std::shared_ptr<UpdateLink> link, std::string folder)
    : m_pLink(std::move(link)), m_folder(std::move(folder)) {}

int CUpdateThread::Run() {
  Sleep(1000);
  LinkObserver observer(m_pLink.get());
  RunMachineUpdate(&observer, m_folder);
  return 1;
}
