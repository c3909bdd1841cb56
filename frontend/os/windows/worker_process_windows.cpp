#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "os/system_worker_launcher.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/stop_signal_windows.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel::process {

namespace {

// How often AwaitOutput looks at the pipes: anonymous pipes cannot be waited on together.
constexpr DWORD kPipeLookMilliseconds = 10;

// One argument as the C runtime's command-line parser gives it back: quoted when it holds a
// blank or a quote or is empty, a quote escaped by a backslash, and the backslashes before a
// quote (or before the closing quote) doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring OwnModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The program `name` (".exe" added) in the folder this program was loaded from.
std::wstring SiblingPath(const std::wstring& ownPath, const std::string& name, std::string& error) {
  const std::wstring path = ownPath.substr(0, ownPath.find_last_of(L"\\/") + 1) +
                            ExactWideFromUtf8(name).value_or(std::wstring()) + L".exe";
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = "cannot start " + Utf8FromSystem(path) + ": " + SystemErrorText(GetLastError());
    return L"";
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "cannot start " + Utf8FromSystem(path) + ": not a program that can be run";
    return L"";
  }
  return path;
}

class WindowsWorker : public WorkerChannel {
 public:
  WindowsWorker(HANDLE process, HANDLE output, HANDLE stopEvent)
      : process_(process), output_(output), stopEvent_(stopEvent) {}
  WindowsWorker(const WindowsWorker&) = delete;
  WindowsWorker& operator=(const WindowsWorker&) = delete;
  ~WindowsWorker() override {
    CloseHandle(stopEvent_);
    CloseHandle(output_);
    CloseHandle(process_);
  }

  // The worker takes its stop event for a Ctrl-Break (SIGTERM), whatever the signal: one that
  // shares this program's console may have had the console's Ctrl-C already, and takes both as
  // one stop; one without a console has no other way to be asked.
  void AskToStop(int) override { SetEvent(stopEvent_); }
  void Kill() override { TerminateProcess(process_, 1); }

  bool HasOutput() {
    DWORD available = 0;
    if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return true;  // closed
    return available > 0;
  }

  int WaitForExit() override {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }

  // Reads only what the pipe holds: ReadFile on an anonymous pipe would wait for more.
  bool ReadAvailable(std::string& output) override {
    for (;;) {
      DWORD available = 0;
      // A pipe that cannot be peeked at is closed at the worker's end and was read to its end.
      if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return false;
      if (available == 0) return true;
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(output_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
        return false;
      }
      output.append(buffer, got);
    }
  }

 private:
  HANDLE process_;
  HANDLE output_;
  HANDLE stopEvent_;
};

// The number of a handle as the worker reads it back from kStopEventVariable.
std::wstring HandleNumber(HANDLE handle) {
  return std::to_wstring(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace

std::unique_ptr<WorkerChannel> SystemLauncher::Start(const std::vector<std::string>& arguments,
                                                     std::string& error) {
  std::wstring program = OwnModulePath();
  if (program.empty()) {
    error = "cannot start a worker: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  if (!siblingName_.empty()) {
    program = SiblingPath(program, siblingName_, error);
    if (program.empty()) return nullptr;
  }
  // The arguments came from this program's command line, taken in UTF-16 and held in UTF-8.
  std::wstring commandLine = QuotedArgument(program);
  for (const std::string& argument : arguments) {
    commandLine += L" " + QuotedArgument(ExactWideFromUtf8(argument).value_or(std::wstring()));
  }

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE stopEvent = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  if (stopEvent == nullptr) {
    error = "no stop event for the worker: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    error = "no pipe for the worker: " + SystemErrorText(GetLastError());
    CloseHandle(stopEvent);
    return nullptr;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nullInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);

  // Inheriting is safe without a list of the handles to inherit (which Windows XP lacks): the
  // workers are started one after the other from one thread, each pipe's write end is closed
  // here and each stop event made private as soon as its worker has it, and the read ends are
  // not inheritable. The environment variable is set for this start alone, for the same reason.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  // A program without a console (the window) would have the system open one for each worker.
  const DWORD flags = GetConsoleWindow() == nullptr ? CREATE_NO_WINDOW : 0;
  PROCESS_INFORMATION started{};
  SetEnvironmentVariableW(kStopEventVariable, HandleNumber(stopEvent).c_str());
  const BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup, &started);
  const DWORD failure = GetLastError();
  SetEnvironmentVariableW(kStopEventVariable, nullptr);
  SetHandleInformation(stopEvent, HANDLE_FLAG_INHERIT, 0);
  CloseHandle(writeEnd);
  if (nullInput != INVALID_HANDLE_VALUE) CloseHandle(nullInput);
  if (!created) {
    CloseHandle(readEnd);
    CloseHandle(stopEvent);
    error = "cannot start " + Utf8FromSystem(program) + ": " + SystemErrorText(failure);
    return nullptr;
  }
  CloseHandle(started.hThread);
  return std::make_unique<WindowsWorker>(started.hProcess, readEnd, stopEvent);
}

// Every channel is one this launcher started, none of them read to its end.
void SystemLauncher::AwaitOutput(const std::vector<WorkerChannel*>& channels,
                                 std::chrono::milliseconds timeout) {
  const DWORD started = GetTickCount();
  for (;;) {
    for (WorkerChannel* channel : channels) {
      if (static_cast<WindowsWorker*>(channel)->HasOutput()) return;
    }
    // Unsigned arithmetic: right across the counter's wrap after 49 days.
    if (GetTickCount() - started >= static_cast<DWORD>(timeout.count())) return;
    Sleep(kPipeLookMilliseconds);
  }
}

}  // namespace varnel::process
