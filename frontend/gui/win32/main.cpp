#include <windows.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "gui/error_text.h"
#include "gui/window_options.h"
#include "os/link_loader.h"
#include "program_title.h"
#include "report/job_outcome.h"

namespace {

// Runs the application's message loop until the window has been closed.
void RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The box is the last thing the program does; if even it cannot be shown, the exit status still
// tells that the program failed.
void ShowFatalError(const char* text) noexcept {
  try {
    MessageBoxA(nullptr, text, varnel::ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

// The arguments as the C runtime split them (in the ANSI code page, as varnel-cli.exe gets its
// own), so that both programs read a shortcut's options alike.
std::vector<std::string> ProgramArguments() {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  return arguments;
}

}  // namespace

// The command line is the window's own (window_options.h): a window program has no console, so
// the usage and a bad command line are shown in a box. No exception leaves WinMain: an uncaught
// one would end the program with a status that reads like another failure.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  varnel::link_loader::SecureLibrarySearchPath();
  try {
    const varnel::WindowCommandLine commandLine =
        varnel::ParseWindowCommandLine(ProgramArguments());
    switch (commandLine.action) {
      case varnel::WindowCommandLine::Action::kShowHelp:
        MessageBoxA(nullptr, varnel::WindowUsageTextForBox().c_str(),
                    varnel::ProgramTitle().c_str(), MB_OK | MB_ICONINFORMATION);
        return 0;
      case varnel::WindowCommandLine::Action::kUsageError:
        ShowFatalError(
            (varnel::ErrorDisplayText(commandLine.error) + "\n\n" + varnel::WindowUsageTextForBox())
                .c_str());
        return varnel::kUsageOrFileError;
      case varnel::WindowCommandLine::Action::kOpenWindow:
        break;
    }
    varnel::TRCom window(std::make_unique<varnel::FrontEnd>(), commandLine.options);
    window.Create(instance);
    varnel::RCom = &window;
    window.Show(show_command);
    RunMessageLoop();
    varnel::RCom = nullptr;
    return 0;
  } catch (const std::exception& error) {
    varnel::RCom = nullptr;
    ShowFatalError(varnel::ErrorDisplayText(error.what()).c_str());
  } catch (...) {
    varnel::RCom = nullptr;
    ShowFatalError("stopped by an unexpected error");
  }
  return 1;
}
