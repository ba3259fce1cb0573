// What opening a markup link decides before it asks the system: whether the
// target names one of the program's own commands, and the command line that
// opens it in the browser registered for web pages.
#ifndef QX_UI_LINK_TARGET_H_
#define QX_UI_LINK_TARGET_H_

#include <cstddef>
#include <string>
#include <string_view>

// The buffer the browser's command line is built in, its zero included.
constexpr size_t kBrowserCommandBuffer = 520;

// True for "APP:name", also written "\"APP:name\"" (any letter case), with
// the name: the prefix dropped, then one leading and one trailing double
// quote.
bool ApplicationCommandName(std::string_view target, std::string* name);

// The registered open command of web pages cut before its first "%1" in
// double quotes (else before its first %1), a blank and the target. False
// when it would not fit the buffer: such a target is not opened at all
// rather than opened cut short.
bool BrowserCommandLine(std::string_view open_command, std::string_view target, std::string* command_line);

#endif  // QX_UI_LINK_TARGET_H_
