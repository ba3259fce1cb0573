// The about window's credits text: lines split at LF, each drawn as a
// heading (a leading tab), emphasised (a leading CR) or plain.
#ifndef QX_ABOUT_CREDITS_TEXT_H_
#define QX_ABOUT_CREDITS_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

enum class CreditsStyle { kPlain, kHeading, kEmphasis };

struct CreditsLine {
  CreditsStyle style;
  std::string text;  // without its marker
};

// One entry per line; a text ending in LF has no empty line after it.
std::vector<CreditsLine> SplitCredits(std::string_view text);

#endif  // QX_ABOUT_CREDITS_TEXT_H_
