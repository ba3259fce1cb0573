// Runs a command line of the test's own and captures what it prints, for
// the tests of the console tools.
#ifndef QX_TESTS_WIN_RUN_CAPTURED_H_
#define QX_TESTS_WIN_RUN_CAPTURED_H_

#include <windows.h>

#include <string>

// The exit code of command, with its standard output and error; -1 when it
// did not start.
inline int RunCaptured(const std::string& command, std::string* out, std::string* err) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  CreatePipe(&out_read, &out_write, &sa, 0);
  CreatePipe(&err_read, &err_write, &sa, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out_write;
  si.hStdError = err_write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  CloseHandle(out_write);
  CloseHandle(err_write);
  // The error output is short; read it after the whole standard output.
  char buffer[4096];
  DWORD got;
  out->clear();
  while (ReadFile(out_read, buffer, sizeof(buffer), &got, nullptr) && got > 0) out->append(buffer, got);
  err->clear();
  while (ReadFile(err_read, buffer, sizeof(buffer), &got, nullptr) && got > 0) err->append(buffer, got);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(out_read);
  CloseHandle(err_read);
  return static_cast<int>(code);
}

#endif  // QX_TESTS_WIN_RUN_CAPTURED_H_
