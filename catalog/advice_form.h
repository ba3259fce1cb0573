// The advice form's rules: which fields it refuses, the subject it makes and
// the form body it posts to the maker's server.
#ifndef QX_CATALOG_ADVICE_FORM_H_
#define QX_CATALOG_ADVICE_FORM_H_

#include <functional>
#include <string>
#include <string_view>

enum class AdviceCheck {
  kOk,
  kEmptyField,     // Message, From or Application is empty
  kAddressInFrom,  // From holds "@" after its first character
};

// Checks the fields as they stand in the form (untrimmed).
AdviceCheck CheckAdviceFields(std::string_view from, std::string_view application, std::string_view message);

// "Application - Version"; an empty version leaves the text ending in " - ".
std::string AdviceSubject(std::string_view application, std::string_view version);

// The text without blanks (space, tab, CR, LF, VT, FF) at either end.
std::string TrimBlanks(std::string_view text);

// Percent-encodes the characters that carry meaning in a form body or that
// a URL escaper leaves alone or stops at: "%", "&", "+", "=", "?" and "#".
// Everything else is left to the URL escaper.
std::string EscapeFormSyntax(std::string_view text);

// The URL escaper (the shell's, on Windows); an identity when the platform
// has none.
using UrlEscaper = std::function<std::string(const std::string&)>;

// "submit=1&from=F&subject=S&msg=M", each value trimmed, its form syntax
// escaped and then passed through `escape`.
std::string AdviceFormBody(std::string_view from, std::string_view subject, std::string_view message,
                           const UrlEscaper& escape);

#endif  // QX_CATALOG_ADVICE_FORM_H_
