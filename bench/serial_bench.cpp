// What a serial number costs a job: varnel-cli on the virtual adapter, one process per job, with
// --serial and without. The number is laid over the packets as they are made and compared, and
// the store is read, reserved in (flushed to the disk) and appended to once per chip; none of it
// may make a 1 MiB job noticeably slower, nor a 256 MiB job hold a second copy of the image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cli_child.h"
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

// A store beside the image with room for every chip the benchmarks program; the number sits in
// the middle of the image, so that packets on both sides of it are made and compared.
std::string StoreFor(const std::string& image, std::size_t imageBytes) {
  const std::string store = image + ".serial";
  std::ofstream file(store, std::ios::trunc);
  file << "address = " << imageBytes / 2
       << "\nsize = 4\nformat = le\nfirst = 1\nlast = 4000000000\n";
  return store;
}

// Arguments: image size in KiB, 1 with a serial number, 0 without. No timing model: the time is
// all the software's, so the serial's share is the largest it can be.
void BM_SerialJob(benchmark::State& state) {
  const auto imageBytes = static_cast<std::size_t>(state.range(0)) * kKiB;
  const bool withSerial = state.range(1) != 0;
  const std::string image = Images().Image(imageBytes);
  static std::string store;
  if (store.empty() || store.rfind(image, 0) != 0) store = StoreFor(image, imageBytes);
  std::vector<std::string> arguments{"--link", VIRTUAL_QUORLINK};
  if (withSerial) arguments.insert(arguments.end(), {"--serial", store});
  arguments.push_back(image);
  const std::size_t memory = imageBytes < 2 * kMiB ? 2 * kMiB : imageBytes;
  const std::string setup = "memory=" + std::to_string(memory);
  const std::string errorFile = image + ".stderr";
  bench::CliOutcome outcome;
  for (auto _ : state) {
    outcome = bench::RunCliProcess(VARNEL_CLI, arguments, setup, errorFile);
    if (outcome.exitStatus != 0) {
      state.SkipWithError(("varnel-cli did not program and verify: exit " +
                           std::to_string(outcome.exitStatus) + ": " + outcome.errorOutput)
                              .c_str());
      return;
    }
    state.SetIterationTime(outcome.seconds);
  }
  state.counters["cpu_s"] = outcome.cpuSeconds;
  state.counters["max_rss_MiB"] = outcome.maxResidentMiB;
}

BENCHMARK(BM_SerialJob)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Repetitions(15);
// Peak memory does not vary from run to run as time does: one job each.
BENCHMARK(BM_SerialJob)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->Args({256 * 1024, 0})
    ->Args({256 * 1024, 1});

std::vector<bench::Figure> Figures(const bench::Measurements& measured) {
  std::vector<bench::Figure> figures;
  const bench::Measurement& plain = bench::Get(measured, "BM_SerialJob/1024/0");
  const bench::Measurement& serial = bench::Get(measured, "BM_SerialJob/1024/1");
  // The serial's cost is what it adds to a job as the bench runs it: on the 1 ms/report wire a
  // 1 MiB job takes a minute, so what the store and the overlay add (the difference of the
  // medians, wall-clock, the store's flushes to the disk included) is set against that. The
  // software alone (CPU time without the timing model) is shown beside it.
  const double addedSeconds = (serial.nanoseconds - plain.nanoseconds) * 1e-9;
  const double wireSeconds = static_cast<double>(bench::JobReports(kMiB)) * 1e-3;
  const double share = addedSeconds / wireSeconds;
  const double cpuRatio = serial.counters.at("cpu_s") / plain.counters.at("cpu_s");
  figures.push_back({"7. serial number on a 1 MiB job: time it adds (median with − without, " +
                         bench::Fixed(addedSeconds * 1e3, 1) +
                         " ms) ÷ the job on the 1 ms/report wire (" + bench::Fixed(wireSeconds, 1) +
                         " s); the software alone without timing model, CPU time with / without (" +
                         bench::Fixed(serial.counters.at("cpu_s") * 1e3, 1) + " ms / " +
                         bench::Fixed(plain.counters.at("cpu_s") * 1e3, 1) + " ms)",
                     bench::Fixed(share * 100, 3) + " %; " + bench::Fixed(cpuRatio, 3), "≤ 1 %",
                     share <= 0.01});
  const double plainPeak = bench::Get(measured, "BM_SerialJob/262144/0").counters.at("max_rss_MiB");
  const double serialPeak =
      bench::Get(measured, "BM_SerialJob/262144/1").counters.at("max_rss_MiB");
  figures.push_back(
      {"7. peak memory of a 256 MiB job (whole varnel-cli process, MiB): with a "
       "serial number − without (" +
           bench::Fixed(serialPeak, 1) + " − " + bench::Fixed(plainPeak, 1) + ")",
       bench::Fixed(serialPeak - plainPeak, 2) + " MiB", "≤ 1 MiB", serialPeak - plainPeak <= 1.0});
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndTabulate(argc, argv, Figures);
}
