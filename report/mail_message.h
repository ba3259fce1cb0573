// CMailMessage is one e-mail as the mail session sends it: recipients by
// class, subject, body and attached files with optional display names.
#ifndef QX_REPORT_MAIL_MESSAGE_H_
#define QX_REPORT_MAIL_MESSAGE_H_

#include <string>
#include <vector>

class CMailMessage {
 public:
  CMailMessage() = default;

  void AddTo(const std::string& recipient) { m_to.push_back(recipient); }
  void SetSubject(const std::string& subject) { m_subject = subject; }
  void SetBody(const std::string& body) { m_body = body; }
  void AddAttachment(const std::string& path) { m_attachmentPaths.push_back(path); }

  std::vector<std::string> m_to;
  std::vector<std::string> m_cc;
  std::vector<std::string> m_bcc;
  std::string m_subject;
  std::string m_body;
  std::vector<std::string> m_attachmentPaths;
  // Parallel to the paths when not empty; otherwise a file is shown by its path.
  std::vector<std::string> m_attachmentNames;
};

// The report's mail to the investigation team at `address`: its one
// recipient, subject and body; the report file is attached by the caller.
CMailMessage MakeReportMessage(const std::string& address);

#endif  // QX_REPORT_MAIL_MESSAGE_H_
