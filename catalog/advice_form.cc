/*
 * Checks the advice form's fields and turns them into the subject and the body that is posted.
 * Each body value is trimmed, has its form syntax percent-encoded, and only then goes through the
 * caller's URL escaper.
 */
#include "catalog/advice_form.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

AdviceCheck CheckAdviceFields(std::string_view from, std::string_view application, std::string_view message) {
  // The empty test comes first, so an empty From reports kEmptyField. The fields are not trimmed
  // here, so a From of only blanks passes.
  if (message.empty() || from.empty() || application.empty()) return AdviceCheck::kEmptyField;
  // An address belongs in the message; a leading "@" is a nickname.
  if (from.find('@', 1) != std::string_view::npos) return AdviceCheck::kAddressInFrom;
  return AdviceCheck::kOk;
}

std::string AdviceSubject(std::string_view application, std::string_view version) {
  std::string subject(application);
  subject += " - ";
  subject += version;
  return subject;
}

std::string TrimBlanks(std::string_view text) {
  // For " ab\n", begin stops at 1 and end at 3, giving "ab". An all-blank text leaves begin equal
  // to end and yields an empty string.
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string EscapeFormSyntax(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '&': out += "%26"; break;
      case '+': out += "%2B"; break;
      case '=': out += "%3D"; break;
      case '?': out += "%3F"; break;
      case '#': out += "%23"; break;
      default: out += c;
    }
  }
  return out;
}

std::string AdviceFormBody(std::string_view from, std::string_view subject, std::string_view message,
                           const UrlEscaper& escape) {
  auto value = [&](std::string_view text) {
    std::string prepared = EscapeFormSyntax(TrimBlanks(text));
    return escape ? escape(prepared) : prepared;
  };
  return "submit=1&from=" + value(from) + "&subject=" + value(subject) + "&msg=" + value(message);
}
