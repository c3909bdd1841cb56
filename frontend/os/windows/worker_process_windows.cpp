#include <windows.h>

#include <algorithm>

#include "os/system_worker_launcher.h"
#include "os/windows/code_page_windows.h"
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

class WindowsWorker : public WorkerChannel {
 public:
  WindowsWorker(HANDLE process, HANDLE output) : process_(process), output_(output) {}
  WindowsWorker(const WindowsWorker&) = delete;
  WindowsWorker& operator=(const WindowsWorker&) = delete;
  ~WindowsWorker() override {
    CloseHandle(output_);
    CloseHandle(process_);
  }

  // The worker shares this program's console, whose Ctrl-C, Ctrl-Break and close events the
  // system hands to every process attached to it: it has been asked already.
  void AskToStop(int) override {}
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
};

}  // namespace

std::unique_ptr<WorkerChannel> SystemLauncher::Start(const std::vector<std::string>& arguments,
                                                     std::string& error) {
  const std::wstring self = OwnModulePath();
  if (self.empty()) {
    error = "cannot start a worker: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  // The arguments came from this program's command line, taken in UTF-16 and held in UTF-8.
  std::wstring commandLine = QuotedArgument(self);
  for (const std::string& argument : arguments) {
    commandLine += L" " + QuotedArgument(ExactWideFromUtf8(argument).value_or(std::wstring()));
  }

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    error = "no pipe for the worker: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nullInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);

  // Inheriting is safe without a list of the handles to inherit (which Windows XP lacks): the
  // workers are started one after the other from one thread, each pipe's write end is closed
  // here as soon as its worker has it, and the read ends are not inheritable.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &started);
  const DWORD failure = GetLastError();
  CloseHandle(writeEnd);
  if (nullInput != INVALID_HANDLE_VALUE) CloseHandle(nullInput);
  if (!created) {
    CloseHandle(readEnd);
    error = "cannot start a worker: " + SystemErrorText(failure);
    return nullptr;
  }
  CloseHandle(started.hThread);
  return std::make_unique<WindowsWorker>(started.hProcess, readEnd);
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
