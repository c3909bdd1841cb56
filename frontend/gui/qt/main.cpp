#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Unit1.h"
#include "application_icon.h"
#include "gui/error_text.h"
#include "gui/window_options.h"
#include "message_box_error_display.h"
#include "os/link_loader.h"
#include "os/process_hygiene.h"
#include "report/job_outcome.h"
#include "window_scaling.h"

namespace {

// Started from a text console there is no screen for a box (and Qt would abort without one):
// the line on standard error is all the operator gets.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Qt ends the process with abort() when it cannot reach the display it was given (a DISPLAY whose
// server is gone). While the application is made, such an end is the plain "no display" line
// and exit status 1 instead of a crash.
void ExitOnFatalStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  std::fprintf(stderr, "varnel: no display: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

// The command line is the window's own (window_options.h): Qt is handed the program name alone,
// so no option given to the program can reach the toolkit. No exception leaves main: an error
// that ends the program is shown (or, without an application, printed) and the exit status says
// it failed.
int main(int argc, char** argv) {
  varnel::process::KeepStandardDescriptorsOpen();
  varnel::process::IgnoreBrokenPipes();
  const varnel::WindowCommandLine commandLine =
      varnel::ParseWindowCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (commandLine.action == varnel::WindowCommandLine::Action::kShowHelp) {
    std::printf("%s", varnel::WindowUsageText().c_str());
    return 0;
  }
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  varnel::link_loader::SecureLibrarySearchPath();
  varnel::UseWholeScaleFactors();
  try {
    if (commandLine.action == varnel::WindowCommandLine::Action::kUsageError) {
      std::fprintf(stderr, "varnel: %s\n%s", commandLine.error.c_str(),
                   varnel::WindowUsageText().c_str());
      if (HasDisplay()) {
        QApplication application(qt_argc, qt_argv);
        application.setWindowIcon(varnel::ApplicationIcon());
        varnel::MessageBoxErrorDisplay().Show(varnel::ErrorDisplayText(commandLine.error) + "\n\n" +
                                              varnel::WindowUsageTextForBox());
      }
      return varnel::kUsageOrFileError;
    }
    if (!HasDisplay()) {
      std::fprintf(stderr,
                   "varnel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window "
                   "needs one; varnel-cli runs the same job in a terminal\n");
      return 1;
    }
    const QtMessageHandler previousHandler = qInstallMessageHandler(ExitOnFatalStartMessage);
    QApplication application(qt_argc, qt_argv);
    qInstallMessageHandler(previousHandler);
    application.setWindowIcon(varnel::ApplicationIcon());
    try {
      varnel::TRCom window(commandLine.options);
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
