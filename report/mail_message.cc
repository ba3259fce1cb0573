/*
 * Builds the report's mail: one recipient made from the team name and the given address in angle
 * brackets, a fixed subject carrying the version text, and a one-line body.
 */
#include "report/mail_message.h"

#include "res/version.h"

namespace {

const char kTeamName[] = "Vandrel Investigation Team";

}  // namespace

CMailMessage MakeReportMessage(const std::string& address) {
  CMailMessage message;
  message.AddTo(std::string(kTeamName) + " <" + address + ">");
  message.SetSubject(std::string("Report No [FP] from (Quellix Free ver.") + QX_VERSION_TEXT + " b1530)");
  message.SetBody("The report is attached");
  return message;
}
