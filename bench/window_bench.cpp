// The cost of the window's message pump: the same job run by the Qt window (offscreen) and by
// the console view of varnel-cli, in one process on the same virtual adapter, so that the only
// difference is the view the job reports through and whose messages it pumps after every packet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "cli/console_view.h"
#include "error_display.h"
#include "figure_table.h"
#include "image_files.h"
#include "job/front_end.h"
#include "job/job.h"
#include "job_reports.h"
#include "open_dialog.h"
#include "shared_virtual_bus.h"

namespace {

constexpr std::size_t kKiB = 1024;

bench::ImageFiles& Images() {
  static bench::ImageFiles images;
  return images;
}

// The operator picks the same image every time.
class ChosenImage : public varnel::OpenDialog {
 public:
  explicit ChosenImage(std::string path) : path_(std::move(path)) {}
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

// A fresh adapter with erased memory and the given time per report.
void FreshAdapter(std::size_t imageBytes, std::int64_t microsecondsPerReport) {
  sim::VirtualBusSetup setup;
  sim::AdapterConfig& config = setup.adapters.front().config;
  if (config.memorySize < imageBytes) config.memorySize = imageBytes;
  setup.reportDelay = std::chrono::microseconds(microsecondsPerReport);
  sim::SharedVirtualBus().Configure(setup);
}

// The job went through whole, and the wire carried the reports the job benchmarks count.
std::optional<std::string> JobFault(const varnel::JobReport& report, std::size_t imageBytes) {
  if (report.outcome() != varnel::JobReport::Outcome::kSuccess) {
    return "the job did not program and verify";
  }
  const sim::AdapterEmulator& adapter = sim::SharedVirtualBus().Adapter();
  const std::uint64_t reports =
      2 * adapter.PacketsWritten() + 2 * adapter.PacketsRead() + adapter.Resets();
  if (reports != bench::JobReports(imageBytes)) return "the job sent an unexpected report count";
  return std::nullopt;
}

// Arguments for both: image size in KiB, time per report in microseconds.
void BM_WindowJob(benchmark::State& state) {
  const auto imageBytes = static_cast<std::size_t>(state.range(0)) * kKiB;
  auto errors = std::make_unique<RememberedErrors>();
  RememberedErrors& shownErrors = *errors;
  varnel::TRCom window(std::make_unique<varnel::FrontEnd>(VIRTUAL_QUORLINK),
                       std::make_unique<ChosenImage>(Images().Image(imageBytes)),
                       std::move(errors));
  // The virtual library is on this program's run path, where the ordinary search would take it as
  // the system's: the benchmark leaves the system's adapter lock alone.
  window.Front().SystemAdapter.reset();
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    FreshAdapter(imageBytes, state.range(1));
    state.ResumeTiming();
    window.BitBtn2->click();
    state.PauseTiming();
    const auto fault = JobFault(window.Front().LastJob, imageBytes);
    if (fault || !shownErrors.messages.empty()) {
      state.SkipWithError(fault ? fault->c_str() : shownErrors.messages.front().c_str());
      break;
    }
    state.ResumeTiming();
  }
}

void BM_ConsoleJob(benchmark::State& state) {
  const auto imageBytes = static_cast<std::size_t>(state.range(0)) * kKiB;
  const std::string image = Images().Image(imageBytes);
  std::FILE* statusOut = std::fopen("/dev/null", "w");
  varnel::FrontEnd frontEnd(VIRTUAL_QUORLINK);
  frontEnd.SystemAdapter.reset();
  frontEnd.CreateStreams();
  for (auto _ : state) {
    state.PauseTiming();
    FreshAdapter(imageBytes, state.range(1));
    state.ResumeTiming();
    varnel::cli::ConsoleView view(statusOut, nullptr);
    varnel::LoadAndRunJob(frontEnd, view, image);
    state.PauseTiming();
    if (const auto fault = JobFault(frontEnd.LastJob, imageBytes)) {
      state.SkipWithError(fault->c_str());
      break;
    }
    state.ResumeTiming();
  }
  std::fclose(statusOut);
}

void WithModel(benchmark::internal::Benchmark* b) {
  b->Args({64, 1000})->Iterations(1)->Repetitions(2)->UseRealTime()->Unit(benchmark::kSecond);
}
void WithoutModel(benchmark::internal::Benchmark* b) {
  b->Args({1024, 0})->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_WindowJob)->Apply(WithModel);
BENCHMARK(BM_ConsoleJob)->Apply(WithModel);
BENCHMARK(BM_WindowJob)->Apply(WithoutModel);
BENCHMARK(BM_ConsoleJob)->Apply(WithoutModel);

std::vector<bench::Figure> Figures(const bench::Measurements& measured) {
  const double windowTimed = bench::Get(measured, "BM_WindowJob/64/1000").nanoseconds;
  const double consoleTimed = bench::Get(measured, "BM_ConsoleJob/64/1000").nanoseconds;
  const double timedRatio = windowTimed / consoleTimed;

  // CPU time without the model: what the window's pump and painting cost, not how long a loaded
  // machine kept the thread waiting.
  const double window = bench::Get(measured, "BM_WindowJob/1024/0").cpuNanoseconds;
  const double console = bench::Get(measured, "BM_ConsoleJob/1024/0").cpuNanoseconds;
  constexpr std::uint64_t kImageBytes = 1024 * kKiB;
  const double packets = static_cast<double>(bench::JobReports(kImageBytes) - 6) / 2;
  const double pumpPerPacket = (window - console) / packets;
  // A packet takes two reports, 2 ms, on the wire; the window may add 2 % of that.
  constexpr double kPumpBudgetNs = 40e3;
  return {
      {"5. job in the offscreen window / the same job in the console view, 64 KiB, "
       "1 ms/report (" +
           bench::Fixed(windowTimed * 1e-9, 2) + " s / " + bench::Fixed(consoleTimed * 1e-9, 2) +
           " s)",
       bench::Fixed(timedRatio, 3), "≤ 1.02", timedRatio <= 1.02},
      {"5. without timing model, 1 MiB, CPU: window / console (" + bench::Fixed(window * 1e-6, 0) +
           " ms / " + bench::Fixed(console * 1e-6, 0) + " ms); the window's extra cost per packet",
       bench::Fixed(window / console, 2) + "; " + bench::Fixed(pumpPerPacket * 1e-3, 1) + " µs",
       "≤ 40 µs per packet (2 % of its 2 ms on the wire)", pumpPerPacket <= kPumpBudgetNs}};
}

}  // namespace

int main(int argc, char** argv) {
  // A window that needs no display: the point is what the pump costs, not what a screen does.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  return bench::RunAndTabulate(argc, argv, Figures);
}
