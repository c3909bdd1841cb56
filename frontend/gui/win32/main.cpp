#include <windows.h>

#include <exception>
#include <memory>

#include "Unit1.h"
#include "gui/error_text.h"
#include "os/link_loader.h"
#include "program_title.h"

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

}  // namespace

// varnel takes no command line. No exception leaves WinMain: an uncaught one would end the
// program with a status that reads like another failure.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  varnel::link_loader::SecureLibrarySearchPath();
  try {
    varnel::TRCom window(std::make_unique<varnel::FrontEnd>());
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
