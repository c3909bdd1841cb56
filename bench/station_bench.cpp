// The production station as an operator runs it: the Qt window (offscreen) started with --image,
// and with --image --gang on 4 virtual adapters, at 1 ms per report. A scripted run of sets, one
// key press on the button per set, gives the key presses per chip (every key the script sends,
// and one more for every dialog or message box the window raised, as the operator would need a
// key to get past it); the time of each press gives a gang's set against one adapter's job.
//
// A timed program, not a Google Benchmark: a press is a whole job of seconds, and the gang's
// presses are process trees. Prints a table; with --table=FILE it also appends its rows there
// (scripts/bench.sh).
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "error_display.h"
#include "figure_table.h"
#include "image_files.h"
#include "job/front_end.h"
#include "open_dialog.h"
#include "shared_virtual_bus.h"

namespace {

constexpr std::size_t kImageBytes = 64 * 1024;
constexpr int kMicrosecondsPerReport = 1000;
constexpr int kGangAdapters = 4;
constexpr int kSets = 5;
constexpr double kGangOfFourTarget = 1.10;

// A station never asks for the image: a dialog shown is a key the operator would need.
class CountedOpenDialog : public varnel::OpenDialog {
 public:
  std::optional<std::string> Execute(QWidget*, const varnel::OpenDialogPreset&) override {
    ++shown;
    return std::nullopt;
  }
  int shown = 0;
};

// An error box would wait for the operator's key as well.
class CountedErrorDisplay : public varnel::ErrorDisplay {
 public:
  void Show(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

struct StationRun {
  int presses = 0;  // the keys the script sent and those its dialogs would have needed
  int chipsPassed = 0;
  int chipsFailed = 0;
  std::vector<double> pressSeconds;
  std::vector<std::string> faults;
};

// A fresh chip in the one socket of the window's own bus, at the wire's time per report.
void FreshSingleAdapter() {
  sim::VirtualBusSetup setup;
  sim::AdapterConfig& config = setup.adapters.front().config;
  config.memorySize = std::max<std::size_t>(config.memorySize, kImageBytes);
  setup.reportDelay = std::chrono::microseconds(kMicrosecondsPerReport);
  sim::SharedVirtualBus().Configure(setup);
}

// "Passed N  Failed M" as the window shows it.
bool ReadTally(const QString& text, int& passed, int& failed) {
  return std::sscanf(text.toStdString().c_str(), "Passed %d  Failed %d", &passed, &failed) == 2;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// kSets presses of the station's key on a window opened with `options`. A gang's workers are the
// varnel-cli beside this program, each with a bus of its own from the environment, so that every
// set meets fresh chips; a single job's bus is this process's, refilled before every press.
StationRun RunStation(varnel::WindowOptions options) {
  auto dialog = std::make_unique<CountedOpenDialog>();
  auto errors = std::make_unique<CountedErrorDisplay>();
  CountedOpenDialog& dialogs = *dialog;
  CountedErrorDisplay& errorBoxes = *errors;
  varnel::TRCom window(std::make_unique<varnel::FrontEnd>(VIRTUAL_QUORLINK), std::move(dialog),
                       std::move(errors), options);
  // The virtual library lies on this program's run path: keep the system adapter's lock alone.
  window.Front().SystemAdapter.reset();
  window.show();
  StationRun run;
  if (!QTest::qWaitForWindowExposed(&window)) run.faults.push_back("the window never showed");
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) run.faults.push_back("the window never got focus");

  for (int set = 0; set < kSets && run.faults.empty(); ++set) {
    if (!options.gang) FreshSingleAdapter();
    if (!window.BitBtn2->hasFocus()) {
      // The operator would first have to reach the button.
      ++run.presses;
      run.faults.push_back("press " + std::to_string(set + 1) + ": the key is not on the button");
    }
    const int dialogsBefore = dialogs.shown;
    const std::size_t errorsBefore = errorBoxes.messages.size();
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(window.BitBtn2, Qt::Key_Space);
    ++run.presses;
    run.pressSeconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (dialogs.shown != dialogsBefore) {
      run.presses += dialogs.shown - dialogsBefore;
      run.faults.push_back("press " + std::to_string(set + 1) + ": the open dialog came up");
    }
    for (std::size_t i = errorsBefore; i < errorBoxes.messages.size(); ++i) {
      ++run.presses;
      run.faults.push_back("press " + std::to_string(set + 1) +
                           ": an error box: " + errorBoxes.messages[i]);
    }
    if (QApplication::activeModalWidget() != nullptr) {
      ++run.presses;
      run.faults.push_back("press " + std::to_string(set + 1) + ": a modal window stays open");
    }
  }
  if (window.stationTally == nullptr ||
      !ReadTally(window.stationTally->text(), run.chipsPassed, run.chipsFailed)) {
    run.faults.push_back("the window shows no tally");
  }
  return run;
}

void PrintFaults(const char* what, const StationRun& run) {
  for (const std::string& fault : run.faults) {
    std::fprintf(stderr, "bench_station: %s: %s\n", what, fault.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string tableFile;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--table=", 0) == 0) tableFile = argument.substr(8);
  }
  // The window's own layout and focus, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);

  bench::ImageFiles images;
  varnel::WindowOptions options;
  options.imageFile = images.Image(kImageBytes);

  const StationRun single = RunStation(options);
  // Every worker's bus: the four sockets, each chip as large as the image, on the timed wire.
  const std::string gangSetup = "adapters=" + std::to_string(kGangAdapters) +
                                ",memory=" + std::to_string(kImageBytes) +
                                ",delay-us=" + std::to_string(kMicrosecondsPerReport);
  setenv("VARNEL_VIRTUAL_ADAPTER", gangSetup.c_str(), 1);
  options.gang = true;
  const StationRun gang = RunStation(options);
  unsetenv("VARNEL_VIRTUAL_ADAPTER");

  PrintFaults("--image", single);
  PrintFaults("--image --gang", gang);
  // A chip left unprogrammed makes every figure meaningless: an error, not a result.
  if (single.chipsPassed != kSets || single.chipsFailed != 0 ||
      gang.chipsPassed != kSets * kGangAdapters || gang.chipsFailed != 0) {
    std::fprintf(stderr,
                 "bench_station: not every chip programmed and verified (--image: %d passed, %d "
                 "failed; --image --gang: %d passed, %d failed)\n",
                 single.chipsPassed, single.chipsFailed, gang.chipsPassed, gang.chipsFailed);
    return 1;
  }

  const double singleSeconds = Median(single.pressSeconds);
  const double gangSeconds = Median(gang.pressSeconds);
  const double ratio = gangSeconds / singleSeconds;
  std::printf(
      "| station | presses | chips | presses per chip | wall time per press, median (s) |\n");
  std::printf("|---|---|---|---|---|\n");
  std::printf("| --image | %d | %d | %.2f | %.2f |\n", single.presses, single.chipsPassed,
              static_cast<double>(single.presses) / single.chipsPassed, singleSeconds);
  std::printf("| --image --gang, %d adapters | %d | %d | %.2f | %.2f |\n", kGangAdapters,
              gang.presses, gang.chipsPassed, static_cast<double>(gang.presses) / gang.chipsPassed,
              gangSeconds);
  std::printf("gang's set / one adapter's job: %.3f\n", ratio);

  std::vector<bench::Figure> figures;
  const auto pressFigure = [&](const StationRun& run, int chipsPerSet, const std::string& how) {
    const double perChip = static_cast<double>(run.presses) / run.chipsPassed;
    bench::Figure figure;
    figure.name = "9. station window, " + how + ", " + std::to_string(kSets) +
                  " sets by key presses, 64 KiB at 1 ms per report: presses per chip (" +
                  std::to_string(run.presses) + " presses / " + std::to_string(run.chipsPassed) +
                  " chips)";
    figure.value = bench::Fixed(perChip, 2);
    figure.target = "≤ " + bench::Fixed(1.0 / chipsPerSet, 2) + " (one per set, no dialog)";
    figure.met = run.faults.empty() && run.presses == kSets;
    figures.push_back(figure);
  };
  pressFigure(single, 1, "--image");
  pressFigure(gang, kGangAdapters,
              "--image --gang on " + std::to_string(kGangAdapters) + " adapters");
  bench::Figure time;
  time.name = "9. station window: a set of " + std::to_string(kGangAdapters) +
              " (--image --gang) ÷ one adapter's job (--image), 64 KiB at 1 ms per report, "
              "median of " +
              std::to_string(kSets) + " presses each";
  time.value = bench::Fixed(ratio, 2) + " (" + bench::Fixed(gangSeconds, 2) + " s vs " +
               bench::Fixed(singleSeconds, 2) + " s)";
  time.target = "≤ " + bench::Fixed(kGangOfFourTarget, 2);
  time.met = ratio <= kGangOfFourTarget;
  figures.push_back(time);

  if (!tableFile.empty()) {
    std::ofstream table(tableFile, std::ios::app);
    for (const bench::Figure& figure : figures) {
      table << "| " << figure.name << " | " << figure.value << " | " << figure.target << " | "
            << (figure.met ? "PASS" : "MISS") << " |\n";
    }
  }
  return 0;
}
