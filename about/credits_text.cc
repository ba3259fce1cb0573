/*
 * Splits credits text at each LF into styled lines, and removes one leading tab (heading) or CR
 * (emphasis) from each line.
 */
#include "about/credits_text.h"

std::vector<CreditsLine> SplitCredits(std::string_view text) {
  std::vector<CreditsLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    CreditsStyle style = CreditsStyle::kPlain;
    if (!line.empty() && line[0] == '\t') style = CreditsStyle::kHeading;
    if (!line.empty() && line[0] == '\r') style = CreditsStyle::kEmphasis;
    if (style != CreditsStyle::kPlain) line.remove_prefix(1);
    lines.push_back({style, std::string(line)});
    // Stepping past the LF makes "a\n\nb" give a, an empty line and b.
    start = end + 1;
  }
  return lines;
}
