// Whole jobs as an operator runs them: varnel-cli with the virtual adapter's link library, one
// process per job, from start to exit. With the timing model every report takes a fixed time
// on the virtual wire, and the job is set against that floor (reports × time per report); without
// it the time per MiB shows how the software alone grows with the image.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_environment.h"
#include "figure_table.h"
#include "image_files.h"
#include "job_reports.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

bench::ImageFiles& Images() {
  static bench::ImageFiles images;
  return images;
}

struct ChildOutcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  double maxResidentMiB = 0;
  int exitStatus = -1;
  std::string errorOutput;
};

// Runs varnel-cli on `image` with the virtual adapter set up by `adapterSetup`, its standard
// output discarded and its standard error kept for a report.
ChildOutcome RunCli(const std::string& image, const std::string& adapterSetup,
                    const std::string& errorFile) {
  bench::ChildEnvironment environment(adapterSetup);

  std::string program = VARNEL_CLI;
  std::string linkOption = "--link";
  std::string link = VIRTUAL_QUORLINK;
  std::string imageArgument = image;
  char* argv[] = {program.data(), linkOption.data(), link.data(), imageArgument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);

  ChildOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.Variables());
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    outcome.errorOutput = "cannot start " + program;
    return outcome;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto secondsOf = [](const timeval& time) { return time.tv_sec + time.tv_usec * 1e-6; };
  outcome.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  outcome.maxResidentMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errors(errorFile);
  std::stringstream text;
  text << errors.rdbuf();
  outcome.errorOutput = text.str();
  return outcome;
}

// Arguments: image size in KiB, time per report in microseconds (0: no timing model).
void BM_CliJob(benchmark::State& state) {
  const auto imageBytes = static_cast<std::size_t>(state.range(0)) * kKiB;
  const auto microsecondsPerReport = state.range(1);
  const std::string image = Images().Image(imageBytes);
  const std::size_t memory = imageBytes < 2 * kMiB ? 2 * kMiB : imageBytes;
  const std::string setup =
      "memory=" + std::to_string(memory) + ",delay-us=" + std::to_string(microsecondsPerReport);
  const std::string errorFile = image + ".stderr";
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = RunCli(image, setup, errorFile);
    if (outcome.exitStatus != 0) {
      state.SkipWithError(("varnel-cli did not program and verify: exit " +
                           std::to_string(outcome.exitStatus) + ": " + outcome.errorOutput)
                              .c_str());
      return;
    }
    state.SetIterationTime(outcome.seconds);
  }
  const double reports = static_cast<double>(bench::JobReports(imageBytes));
  state.counters["reports"] = reports;
  state.counters["floor_s"] = reports * static_cast<double>(microsecondsPerReport) * 1e-6;
  state.counters["cpu_s"] = outcome.cpuSeconds;
  state.counters["max_rss_MiB"] = outcome.maxResidentMiB;
}

void TimedJobs(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}

// With the 1 ms model a 16 MiB job would take 17.5 minutes; it runs on a model ten times faster,
// which leaves the software ten times less room.
BENCHMARK(BM_CliJob)->Apply(TimedJobs)->Args({64, 1000})->Args({1024, 1000})->Args({16384, 100});
BENCHMARK(BM_CliJob)
    ->Apply(TimedJobs)
    ->Args({64, 0})
    ->Args({1024, 0})
    ->Args({16384, 0})
    ->Repetitions(5);

std::vector<bench::Figure> Figures(const bench::Measurements& measured) {
  std::vector<bench::Figure> figures;
  const auto timed = [&](const char* size, const std::string& name, const char* model) {
    const bench::Measurement& job = bench::Get(measured, name);
    const double seconds = job.nanoseconds * 1e-9;
    const double ratio = seconds / job.counters.at("floor_s");
    figures.push_back({std::string("3. job ") + size + ", " + model + ": time / (reports × " +
                           "time per report) (" + bench::Fixed(seconds, 2) + " s / " +
                           bench::Fixed(job.counters.at("floor_s"), 2) + " s)",
                       bench::Fixed(ratio, 3), "≤ 1.02", ratio <= 1.02});
  };
  timed("64 KiB", "BM_CliJob/64/1000", "1 ms/report");
  timed("1 MiB", "BM_CliJob/1024/1000", "1 ms/report");

  // What the software adds to each report: the time beyond the wire's, per report.
  const auto overheadPerReport = [&](const std::string& name) {
    const bench::Measurement& job = bench::Get(measured, name);
    return (job.nanoseconds * 1e-9 - job.counters.at("floor_s")) / job.counters.at("reports");
  };
  // The software's time per report stays what it is when the wire runs faster, so on the scaled
  // wire the bar is the one of the 1 ms wire: 2 % of 1 ms per report.
  const bench::Measurement& scaled = bench::Get(measured, "BM_CliJob/16384/100");
  const double scaledOverhead = overheadPerReport("BM_CliJob/16384/100");
  figures.push_back(
      {"3. job 16 MiB, 100 µs/report (scaled model): time / (reports × time per "
       "report) (" +
           bench::Fixed(scaled.nanoseconds * 1e-9, 2) + " s / " +
           bench::Fixed(scaled.counters.at("floor_s"), 2) + " s); the software's time per report",
       bench::Fixed(scaled.nanoseconds * 1e-9 / scaled.counters.at("floor_s"), 3) + "; " +
           bench::Fixed(scaledOverhead * 1e6, 1) + " µs",
       "≤ 20 µs per report (1.02 on the 1 ms wire)", scaledOverhead <= 20e-6});

  // The same, measured at 1 MiB on the 1 ms wire and carried over to 16 MiB.
  const double mibOverhead = overheadPerReport("BM_CliJob/1024/1000");
  const double extrapolated = 1 + mibOverhead / 1e-3;
  figures.push_back(
      {"3. job 16 MiB, 1 ms/report, extrapolated from the overhead per report "
       "at 1 MiB (" +
           bench::Fixed(mibOverhead * 1e6, 1) + " µs/report)",
       bench::Fixed(extrapolated, 3), "≤ 1.02", extrapolated <= 1.02});

  // CPU time of the process: how the software's work grows, not how long a loaded machine kept
  // it waiting.
  const auto cpu = [&](const std::string& name) {
    return bench::Get(measured, name).counters.at("cpu_s");
  };
  const double t64k = cpu("BM_CliJob/64/0");
  const double t1m = cpu("BM_CliJob/1024/0");
  const double t16m = cpu("BM_CliJob/16384/0");
  // Linear growth: a further MiB costs as much on the way to 16 MiB as on the way to 1 MiB.
  const double growth = ((t16m - t1m) / 15) / ((t1m - t64k) / (1 - 1.0 / 16));
  figures.push_back(
      {"3. job without timing model: CPU ms per MiB at 64 KiB / 1 MiB / 16 MiB; one "
       "more MiB 1→16 MiB ÷ 64 KiB→1 MiB",
       bench::Fixed(t64k * 16e3, 1) + " / " + bench::Fixed(t1m * 1e3, 1) + " / " +
           bench::Fixed(t16m / 16 * 1e3, 1) + "; " + bench::Fixed(growth, 2),
       "linear: ≤ 1.25", growth <= 1.25});
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndTabulate(argc, argv, Figures);
}
