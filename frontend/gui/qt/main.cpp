#include <QApplication>
#include <cstdio>
#include <exception>

#include "Unit1.h"
#include "gui/error_text.h"
#include "message_box_error_display.h"
#include "os/link_loader.h"
#include "os/process_hygiene.h"
#include "window_scaling.h"

// varnel takes no command line: Qt is handed the program name alone, so no option given to the
// program can reach the toolkit either. No exception leaves main: an error that ends the program
// is shown (or, without an application, printed) and the exit status says it failed.
int main(int, char** argv) {
  varnel::process::KeepStandardDescriptorsOpen();
  varnel::process::IgnoreBrokenPipes();
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  varnel::link_loader::SecureLibrarySearchPath();
  varnel::UseWholeScaleFactors();
  try {
    QApplication application(qt_argc, qt_argv);
    try {
      varnel::TRCom window;
      varnel::RCom = &window;
      window.show();
      application.exec();
      varnel::RCom = nullptr;
    } catch (const std::exception& error) {
      varnel::RCom = nullptr;
      varnel::MessageBoxErrorDisplay().Show(varnel::ErrorDisplayText(error.what()));
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    // Without an application object no box can be shown; the message goes to standard error.
    std::fprintf(stderr, "%s\n", varnel::ErrorDisplayText(error.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "varnel: stopped by an unexpected error\n");
  }
  return 1;
}
