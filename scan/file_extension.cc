/*
 * Takes the text after a path's last dot and compares it, ignoring case, with four executable
 * extensions.
 */
#include "scan/file_extension.h"

#include "base/text.h"

std::string_view ExtensionOf(std::string_view path) {
  // The whole path is searched, so "C:\a.b\file" gives "b\file".
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

bool HasExecutableExtension(std::string_view path) {
  std::string_view ext = ExtensionOf(path);
  for (const char* executable : {"EXE", "DLL", "OCX", "COM"}) {
    if (EqualsNoCase(ext, executable)) return true;
  }
  return false;
}
