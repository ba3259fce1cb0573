/*
 * Recognises the program's own "APP:" link targets, and builds the browser's command line for
 * other targets from the registered open command.
 */
#include "ui/link_target.h"

#include "base/ascii_case.h"

bool ApplicationCommandName(std::string_view target, std::string* name) {
  std::string_view rest;
  if (StartsWithAsciiNoCase(target, "APP:")) rest = target.substr(4);
  else if (StartsWithAsciiNoCase(target, "\"APP:")) rest = target.substr(5);
  else return false;
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  name->assign(rest);
  return true;
}

bool BrowserCommandLine(std::string_view open_command, std::string_view target, std::string* command_line) {
  size_t cut = open_command.find("\"%1\"");
  if (cut == std::string_view::npos) cut = open_command.find("%1");
  // With no %1 at all, cut stays npos and the whole open command is kept.
  std::string_view program = open_command.substr(0, cut);
  // The sum is the line's length without its zero, so 519 characters still fit and 520 do not.
  if (program.size() + 1 + target.size() >= kBrowserCommandBuffer) return false;
  command_line->assign(program);
  command_line->append(" ");
  command_line->append(target);
  return true;
}
