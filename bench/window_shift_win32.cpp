// A whole shift at varnel.exe's window without a restart: jobs started by the Enter key on the
// Program button, each through the system's open dialog (answered by a timer as the operator
// would: the image typed and confirmed), on the virtual adapter's Quorlink.dll with a small
// image; then the same dialog cancelled as many times. Prints the working set, the process's
// handles and its GDI and USER objects at the checkpoints and the growth per job after the
// warm-up. Runs under wine64 on a display (scripts/bench.sh).
//
//   bench_window_shift_win32.exe [--jobs=N] [--table=FILE] [--dialog=stand-in]
//
// --dialog=stand-in answers the click without any dialog, which tells the dialog's share from the
// job's (and skips the cancelled dialogs).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "shift_record.h"
#include "win32_held_resources.h"

namespace {

constexpr std::size_t kImageBytes = 4096;
constexpr int kWarmUpJobs = 50;
constexpr double kGrowthBudgetBytes = 1024;

// What the operator does at the open dialog: types the image and confirms, or cancels.
std::wstring g_answer;
bool g_cancel = false;
// The click answered at once with the image's name, no dialog shown (when not empty): tells the
// dialog's share from the job's.
std::string g_standIn;
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::string(class_name) == "#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;  // not up yet: the timer comes again
  KillTimer(nullptr, timer);
  if (g_cancel) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  constexpr int kFileName = 0x47C;
  SetDlgItemTextW(dialog, kFileName, g_answer.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// The real window with the real dialog; only the error display is kept, not shown, so that a
// fault ends the shift instead of waiting for a person.
class ShiftWindow : public varnel::TRCom {
 public:
  ShiftWindow() : TRCom(std::make_unique<varnel::FrontEnd>(VIRTUAL_QUORLINK)) {
    Create(GetModuleHandleA(nullptr));
    Show(SW_SHOWNORMAL);
    SetForegroundWindow(Handle());
    PumpMessages();
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> AskForFile(const varnel::OpenDialogPreset& preset) override {
    if (g_standIn.empty()) return TRCom::AskForFile(preset);
    return g_standIn;
  }
  std::vector<std::string> errors;
};

std::optional<std::string> RunShift(bench::ShiftRecord& record, bool expectJobs) {
  ShiftWindow window;
  for (int done = 0;; ++done) {
    if (record.IsCheckpoint(done)) {
      window.PumpMessages();
      std::printf("%s", record.Take(done, bench::Win32HeldResources()).c_str());
      std::fflush(stdout);
    }
    if (done == record.Jobs()) break;
    window.Front().LastJob = varnel::JobReport{};
    if (g_standIn.empty()) SetTimer(nullptr, 0, 5, AnswerDialog);
    SendMessageA(window.BitBtn2(), WM_KEYDOWN, VK_RETURN, 0);
    window.PumpMessages();
    if (!window.errors.empty()) return window.errors.front();
    const bool succeeded = window.Front().LastJob.outcome() == varnel::JobReport::Outcome::kSuccess;
    if (succeeded != expectJobs) {
      return "job " + std::to_string(done + 1) + (expectJobs ? " did not succeed" : " ran");
    }
  }
  return std::nullopt;
}

// The closed window's WM_QUIT is meant for a message loop that ends the program; taken off the
// queue here, the next shift's window starts as the program's first would.
void ForgetQuit() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

std::wstring WriteImage(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::uint32_t state = 0x9E3779B9u;
  for (std::size_t i = 0; i < kImageBytes; ++i) {
    state = state * 1664525u + 1013904223u;
    out.put(static_cast<char>(state >> 24));
  }
  return file.wstring();
}

}  // namespace

int main(int argc, char** argv) {
  int jobs = 1000;
  std::string table;
  bool standIn = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--jobs=", 0) == 0) {
      jobs = std::atoi(argument.c_str() + 7);
    } else if (argument.rfind("--table=", 0) == 0) {
      table = argument.substr(8);
    } else if (argument == "--dialog=stand-in") {
      standIn = true;

    } else {
      jobs = 0;
    }
  }
  if (jobs <= kWarmUpJobs) {
    std::fprintf(stderr, "usage: %s [--jobs=N (more than %d)] [--table=FILE] [--dialog=stand-in]\n",
                 argv[0], kWarmUpJobs);
    return 2;
  }

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("varnel-shift-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  g_answer = WriteImage(folder / "image.bin");
  if (standIn) g_standIn = (folder / "image.bin").string();

  struct Shift {
    std::string what;
    bool cancel;
  };
  std::vector<Shift> shifts = {{std::to_string(jobs) + " jobs by Enter through " +
                                    (standIn ? "the stand-in dialog" : "the system's open dialog") +
                                    ", 4 KiB image",
                                false}};
  if (!standIn) {
    shifts.push_back({std::to_string(jobs) + " dialogs opened by Enter and cancelled", true});
  }
  std::string rows;
  int status = 0;
  for (const Shift& shift : shifts) {
    g_cancel = shift.cancel;
    bench::ShiftRecord record(jobs, kWarmUpJobs);
    std::printf("== Win32 window: %s\n", shift.what.c_str());
    std::fflush(stdout);
    const auto fault = RunShift(record, !shift.cancel);
    ForgetQuit();
    if (fault) {
      std::fprintf(stderr, "%s\n", fault->c_str());
      status = 1;
      break;
    }
    std::printf("growth per job after %d: %.0f bytes\n", kWarmUpJobs, record.GrowthPerJobBytes());
    rows += record.TableRow("8. Win32 window (wine64), " + shift.what, kGrowthBudgetBytes);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (status != 0) return status;
  std::printf("%s", rows.c_str());
  if (!table.empty()) {
    std::FILE* file = std::fopen(table.c_str(), "a");
    if (file == nullptr) {
      std::fprintf(stderr, "cannot append to %s\n", table.c_str());
      return 1;
    }
    std::fputs(rows.c_str(), file);
    std::fclose(file);
  }
  return 0;
}
