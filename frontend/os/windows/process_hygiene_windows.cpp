#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/stop_signal_windows.h"

namespace varnel::process {

namespace {

volatile LONG pendingStopSignal = 0;
volatile LONG repeatsAreOneStop = 0;
// Set together with pendingStopSignal, for those who wait for it.
HANDLE stopSignalNoted = nullptr;

// False for a second stop that is to end the process.
bool NoteStopSignal(int signal) {
  const bool first = InterlockedCompareExchange(&pendingStopSignal, signal, 0) == 0;
  if (first) SetEvent(stopSignalNoted);
  return first || repeatsAreOneStop != 0;
}

// Runs on a thread of its own that the system starts for the console event: note the request
// and let the job's message pump end the job. A second Ctrl-C or Ctrl-Break ends the process.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return NoteStopSignal(SIGINT) ? TRUE : FALSE;
    case CTRL_BREAK_EVENT:
      return NoteStopSignal(SIGTERM) ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this handler returns, or once its own time is
      // up: so it does not return. The job stops at its next packet, writes its log line and
      // the program exits, which ends this thread too.
      NoteStopSignal(SIGTERM);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs on a thread of its own for a worker whose gang may ask it to stop by setting the event:
// the request is the stop that Ctrl-Break is on a console.
DWORD WINAPI AwaitStopEvent(void* event) {
  if (WaitForSingleObject(static_cast<HANDLE>(event), INFINITE) == WAIT_OBJECT_0 &&
      !NoteStopSignal(SIGTERM)) {
    ExitProcess(static_cast<UINT>(SignalExitStatus(SIGTERM)));
  }
  return 0;
}

// The event a gang handed this process as its worker (kStopEventVariable), if any. The variable
// is taken out of the environment, so that no program started from here takes the number for a
// handle of its own.
HANDLE InheritedStopEvent() {
  wchar_t value[32] = {};
  const DWORD length = GetEnvironmentVariableW(kStopEventVariable, value, 32);
  if (length == 0 || length >= 32) return nullptr;
  SetEnvironmentVariableW(kStopEventVariable, nullptr);
  wchar_t* end = nullptr;
  const unsigned long long number = wcstoull(value, &end, 10);
  if (end == value || *end != L'\0' || number == 0) return nullptr;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number));
}

// What EndFaultsWithoutABox was told, for the handler of a fault.
const char* faultingProgram = "";
int faultExitStatus = 1;
FaultLastWords faultLastWords = nullptr;
void* faultLastWordsContext = nullptr;

const wchar_t* FaultName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return L"access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return L"stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return L"illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return L"division by zero";
    case EXCEPTION_IN_PAGE_ERROR:
      return L"page not readable";
    default:
      return L"fault";
  }
}

// The file of the module that holds `address`: the link library when its code faulted.
std::wstring ModuleAt(const void* address) {
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH] = {};
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module) &&
      GetModuleFileNameW(module, path, MAX_PATH) > 0) {
    return path;
  }
  return L"an unknown module";
}

void WriteToStandardError(const std::wstring& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const std::string text = CodePageFromWide(line, CP_ACP);
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The last thing the process does: what was printed so far goes out, then the line, then the
// process ends at once, so that no box opens and no handler of the faulted library runs again.
LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* fault) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::wstring code = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    code += L"0123456789ABCDEF"[(fault->ExceptionRecord->ExceptionCode >> shift) & 0xF];
  }
  std::wstring program;
  for (const char* at = faultingProgram; *at != '\0'; ++at) program += static_cast<wchar_t>(*at);
  const std::wstring description = FaultName(fault->ExceptionRecord->ExceptionCode) +
                                   std::wstring(L" (exception ") + code + L") in " +
                                   ModuleAt(fault->ExceptionRecord->ExceptionAddress);
  WriteToStandardError(program + L": Job ended early!: " + description +
                       L"; the chip may be partly programmed\r\n");
  // Only once: a fault inside the last words ends the process without them.
  const FaultLastWords words = faultLastWords;
  faultLastWords = nullptr;
  if (words != nullptr) words(faultLastWordsContext, Utf8FromSystem(description));
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(faultExitStatus));
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// Windows hands out handles, not the lowest free number: a closed standard handle is never
// taken over by a device the program opens.
void KeepStandardDescriptorsOpen() {}

// Windows has no SIGPIPE: a write to a closed pipe fails and the program goes on.
void IgnoreBrokenPipes() {}

void CatchStopSignals() {
  stopSignalNoted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  if (const HANDLE stopEvent = InheritedStopEvent(); stopEvent != nullptr) {
    const HANDLE watcher = CreateThread(nullptr, 0, AwaitStopEvent, stopEvent, 0, nullptr);
    if (watcher != nullptr) CloseHandle(watcher);
  }
}

void SetFaultLastWords(FaultLastWords words, void* context) {
  faultLastWordsContext = context;
  faultLastWords = words;
}

void EndFaultsWithoutABox(const char* programName, int exitStatus) {
  faultingProgram = programName;
  faultExitStatus = exitStatus;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledFault);
}

void TakeRepeatedStopSignalsAsOne() {
  InterlockedExchange(&repeatsAreOneStop, 1);
}

int PendingStopSignal() {
  return static_cast<int>(pendingStopSignal);
}

void WaitForStopSignal() {
  if (stopSignalNoted != nullptr) WaitForSingleObject(stopSignalNoted, INFINITE);
}

}  // namespace varnel::process
