// A whole shift at the Qt window without a restart: jobs started by the Enter key on the Program
// button, each through the real open dialog (Qt's own, answered by a timer as the operator would:
// the image typed and confirmed), on the virtual adapter with a small image; then the same
// dialog cancelled as many times. Prints the process's resident memory (VmRSS) and open
// descriptors at the checkpoints and the growth per job after the warm-up.
//
//   bench_window_shift [--jobs=N] [--table=FILE] [--dialog=stand-in]
//
// --dialog=stand-in answers the click without any dialog, which tells the dialog's share from the
// job's. Memory figures belong in a benchmark, never in a test's assert.
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "application_icon.h"
#include "error_display.h"
#include "image_files.h"
#include "job/front_end.h"
#include "open_dialog.h"
#include "qt_open_dialog.h"
#include "shared_virtual_bus.h"
#include "shift_record.h"
#include "window_scaling.h"

namespace {

constexpr std::size_t kImageBytes = 4096;
constexpr int kWarmUpJobs = 50;
constexpr double kGrowthBudgetBytes = 1024;

struct Options {
  int jobs = 1000;
  std::string table;
  bool standInDialog = false;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--jobs=", 0) == 0) {
      options.jobs = std::stoi(argument.substr(7));
    } else if (argument.rfind("--table=", 0) == 0) {
      options.table = argument.substr(8);
    } else if (argument == "--dialog=stand-in") {
      options.standInDialog = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.jobs <= kWarmUpJobs) return std::nullopt;
  return options;
}

bench::HeldResources HeldNow() {
  bench::HeldResources held;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) held.memoryKiB = std::stod(line.substr(6));
  }
  long descriptors = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++descriptors;
  }
  // The directory's own descriptor, open while it was listed, is not the process's.
  held.counts.emplace_back("descriptors", descriptors - 1);
  return held;
}

void Press(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// The operator at the real dialog: what they do once it is up. Nothing to choose means cancel.
class OperatorAtTheDialog : public varnel::OpenDialog {
 public:
  explicit OperatorAtTheDialog(std::optional<std::string> choice) : choice_(std::move(choice)) {}
  std::optional<std::string> Execute(QWidget* owner,
                                     const varnel::OpenDialogPreset& preset) override {
    QTimer::singleShot(0, [this] { Answer(); });
    return dialog_.Execute(owner, preset);
  }

 private:
  void Answer() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      // Not up yet: look again on the next turn of its loop.
      QTimer::singleShot(1, [this] { Answer(); });
      return;
    }
    if (!choice_) {
      Press(dialog, Qt::Key_Escape);
      return;
    }
    // The operator puts the image's full name into the name box and presses Enter, so that the
    // name box's completer runs as it does for a person.
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr) return dialog->reject();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(nameBox, &selectAll);
    // The whole name in one go, as pasted: typed letter by letter, every separator would take
    // the dialog into that folder and clear the box.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(*choice_));
    QCoreApplication::sendEvent(nameBox, &typed);
    Confirm(nameBox);
  }

  // Enter; a first one may only close the completer's list, as it does for a person.
  void Confirm(QPointer<QLineEdit> nameBox) {
    if (nameBox.isNull() || !nameBox->window()->isVisible()) return;
    Press(nameBox, Qt::Key_Return);
    QTimer::singleShot(5, [this, nameBox] { Confirm(nameBox); });
  }

  std::optional<std::string> choice_;
  varnel::QtOpenDialog dialog_;
};

// The click answered at once with the image, no dialog shown.
class StandInDialog : public varnel::OpenDialog {
 public:
  explicit StandInDialog(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> Execute(QWidget*, const varnel::OpenDialogPreset&) override {
    return path_;
  }

 private:
  std::string path_;
};

class RememberedErrors : public varnel::ErrorDisplay {
 public:
  void Show(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

// One shift in a fresh window, a job (or a cancelled dialog) per turn of the application's event
// loop, as key presses arrive in the running program: what a click leaves for the loop to delete
// later is deleted between presses, not piled up by the harness. Ends the loop with the text of
// the first fault, if any.
class Shift {
 public:
  Shift(bench::ShiftRecord& record, std::unique_ptr<varnel::OpenDialog> dialog,
        const varnel::WindowOptions& options, bool expectJobs)
      : record_(record),
        window_(std::make_unique<varnel::FrontEnd>(VIRTUAL_QUORLINK), std::move(dialog),
                KeptErrors(), options),
        expectJobs_(expectJobs) {
    // The virtual library is on this program's run path, where the ordinary search would take
    // it as the system's: the benchmark leaves the system's adapter lock alone.
    window_.Front().SystemAdapter.reset();
    window_.show();
  }

  std::optional<std::string> Run() {
    QTimer::singleShot(0, [this] { Next(); });
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    window_.close();
    return fault_;
  }

 private:
  std::unique_ptr<varnel::ErrorDisplay> KeptErrors() {
    auto errors = std::make_unique<RememberedErrors>();
    errors_ = errors.get();
    return errors;
  }

  void Next() {
    if (record_.IsCheckpoint(done_)) std::printf("%s", record_.Take(done_, HeldNow()).c_str());
    std::fflush(stdout);
    if (done_ == record_.Jobs()) return loop_->quit();
    window_.Front().LastJob = varnel::JobReport{};
    Press(window_.BitBtn2, Qt::Key_Return);
    ++done_;
    if (!errors_->messages.empty()) return Stop(errors_->messages.front());
    const bool succeeded =
        window_.Front().LastJob.outcome() == varnel::JobReport::Outcome::kSuccess;
    if (succeeded != expectJobs_) {
      return Stop("job " + std::to_string(done_) + (expectJobs_ ? " did not succeed" : " ran"));
    }
    QTimer::singleShot(0, [this] { Next(); });
  }

  void Stop(std::string fault) {
    fault_ = std::move(fault);
    loop_->quit();
  }

  bench::ShiftRecord& record_;
  RememberedErrors* errors_ = nullptr;
  varnel::TRCom window_;
  bool expectJobs_;
  QEventLoop* loop_ = nullptr;
  int done_ = 0;
  std::optional<std::string> fault_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--jobs=N (more than %d)] [--table=FILE] [--dialog=stand-in]\n",
                 argv[0], kWarmUpJobs);
    return 2;
  }
  bench::ImageFiles images;
  const std::string image = images.Image(kImageBytes);
  // The dialog keeps its settings (folders visited) in the user's Qt settings: the shift's go to
  // a folder of its own, and a person's are neither read nor changed.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(
                                 std::filesystem::path(image).replace_filename("config").string()));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  // Set up as the program's main does.
  varnel::UseWholeScaleFactors();
  QApplication application(qtArgc, qtArgv);
  application.setWindowIcon(varnel::ApplicationIcon());

  sim::VirtualBusSetup setup;
  sim::SharedVirtualBus().Configure(setup);

  const std::string dialogName = options->standInDialog ? "the stand-in dialog" : "Qt's dialog";
  struct ShiftPlan {
    std::string what;
    std::unique_ptr<varnel::OpenDialog> dialog;
    bool jobs;
  };
  std::vector<ShiftPlan> shifts;
  shifts.push_back(
      {std::to_string(options->jobs) + " jobs by Enter through " + dialogName + ", 4 KiB image",
       options->standInDialog ? std::unique_ptr<varnel::OpenDialog>(new StandInDialog(image))
                              : std::make_unique<OperatorAtTheDialog>(image),
       true});
  if (!options->standInDialog) {
    shifts.push_back({std::to_string(options->jobs) + " dialogs opened by Enter and cancelled",
                      std::make_unique<OperatorAtTheDialog>(std::nullopt), false});
  }

  std::string rows;
  // The station's log, opened again for every job as in production.
  varnel::WindowOptions windowOptions;
  windowOptions.logFile = std::filesystem::path(image).replace_filename("shift.jsonl").string();
  for (ShiftPlan& shift : shifts) {
    bench::ShiftRecord record(options->jobs, kWarmUpJobs);
    std::printf("== Qt window: %s\n", shift.what.c_str());
    std::fflush(stdout);
    Shift run(record, std::move(shift.dialog), windowOptions, shift.jobs);
    if (const auto fault = run.Run()) {
      std::fprintf(stderr, "%s\n", fault->c_str());
      return 1;
    }
    std::printf("growth per job after %d: %.0f bytes\n", kWarmUpJobs, record.GrowthPerJobBytes());
    rows += record.TableRow("8. Qt window, " + shift.what, kGrowthBudgetBytes);
  }
  std::printf("%s", rows.c_str());
  if (!options->table.empty()) {
    std::FILE* table = std::fopen(options->table.c_str(), "a");
    if (table == nullptr) {
      std::fprintf(stderr, "cannot append to %s\n", options->table.c_str());
      return 1;
    }
    std::fputs(rows.c_str(), table);
    std::fclose(table);
  }
  return 0;
}
