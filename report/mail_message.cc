#include "report/mail_message.h"

namespace {

const char kTeamName[] = "Vandrel Investigation Team";
const char kProgramVersion[] = "2.0";

}  // namespace

CMailMessage MakeReportMessage(const std::string& address) {
  CMailMessage message;
  message.AddTo(std::string(kTeamName) + " <" + address + ">");
  message.SetSubject(std::string("Report No [FP] from (Quellix Free ver.") + kProgramVersion + " b1530)");
  message.SetBody("The report is attached");
  return message;
}
