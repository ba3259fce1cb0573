/*
 * Writes the host's messages, and each question together with its No answer, as single prefixed
 * lines on a stream, flushed at once, and puts the system's error texts on one line the same way.
 */
#include "remedy/console_remedy_host.h"

namespace {

// Line ends and runs of blanks become one space; ends trimmed.
std::string OneLine(const std::string& text) {
  std::string line;
  // Blanks at the start are dropped, and a run of blanks adds a single space; "Access\r\n
  // denied.\r\n" becomes "Access denied.".
  for (char c : text) {
    const bool blank = c == '\r' || c == '\n' || c == '\t' || c == ' ';
    if (blank) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

void ConsoleRemedyHost::Say(const std::string& text) {
  if (out_ == nullptr) return;
  std::fprintf(out_, "%s%s\n", prefix_.c_str(), OneLine(text).c_str());
  std::fflush(out_);
}

void ConsoleRemedyHost::Notify(const std::string& text, const std::string& caption, Icon) {
  // With a caption the line reads "caption: text".
  Say(caption.empty() ? text : caption + ": " + text);
}

RemedyHost::Answer ConsoleRemedyHost::Ask(const std::string& text, const std::string&) {
  Say(text + " - answered No");
  return kNo;
}

bool ConsoleRemedyHost::Confirm(const std::string& text, const std::string&) {
  Say(text + " - answered No");
  return false;
}

std::string ConsoleRemedyHost::ErrorText(uint32_t code) { return OneLine(system_->ErrorText(code)); }
