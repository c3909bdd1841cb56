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
#include "os/program_arguments.h"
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
    varnel::ShowMessageBox(nullptr, text, MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

// The arguments as varnel-cli.exe takes its own (in UTF-16, held in UTF-8), so that both
// programs read a shortcut's options alike; one that cannot be taken exactly is a usage error.
varnel::WindowCommandLine ParsedCommandLine() {
  std::vector<std::string> arguments;
  std::string error;
  if (!varnel::ProgramArguments(__argc, __argv, arguments, error)) {
    varnel::WindowCommandLine refused;
    refused.action = varnel::WindowCommandLine::Action::kUsageError;
    refused.error = error;
    return refused;
  }
  return varnel::ParseWindowCommandLine(arguments);
}

}  // namespace

// The command line is the window's own (window_options.h): a window program has no console, so
// the usage and a bad command line are shown in a box. No exception leaves WinMain: an uncaught
// one would end the program with a status that reads like another failure.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  varnel::link_loader::SecureLibrarySearchPath();
  try {
    const varnel::WindowCommandLine commandLine = ParsedCommandLine();
    switch (commandLine.action) {
      case varnel::WindowCommandLine::Action::kShowHelp:
        varnel::ShowMessageBox(nullptr, varnel::WindowUsageTextForBox(),
                               MB_OK | MB_ICONINFORMATION);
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
