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

}  // namespace

// varnel takes no command line.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  varnel::link_loader::SecureLibrarySearchPath();
  try {
    varnel::TRCom window(std::make_unique<varnel::FrontEnd>());
    window.Create(instance);
    varnel::RCom = &window;
    window.Show(show_command);
    RunMessageLoop();
    varnel::RCom = nullptr;
  } catch (const std::exception& error) {
    varnel::RCom = nullptr;
    MessageBoxA(nullptr, varnel::ErrorDisplayText(error.what()).c_str(),
                varnel::ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
  }
  return 0;
}
