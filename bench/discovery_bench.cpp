// DeviceIni, a full adapter discovery and a reset, with 2, 10 and 50 HID interfaces present. The
// adapter's collections come last, so every other interface is opened, identified and closed
// (once for each channel still missing). Its cost has to grow linearly with the interfaces.
#include <benchmark/benchmark.h>

#include "figure_table.h"
#include "quorlink.h"
#include "scripted_hid_system.h"

namespace {

void BM_DeviceIni(benchmark::State& state) {
  bench::ScriptedHidSystem& system = bench::TheScriptedHidSystem();
  system.Present(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (DeviceIni() != 1) {
      state.SkipWithError("DeviceIni did not find the adapter");
      break;
    }
  }
  // Only the adapter's two collections stay open; everything else was closed again.
  if (system.OpenHandles() != 2) state.SkipWithError("discovery left foreign handles open");
}

BENCHMARK(BM_DeviceIni)->Arg(2)->Arg(10)->Arg(50)->Repetitions(7)->Unit(benchmark::kMicrosecond);

// CPU time: the work discovery does, not how long a loaded machine kept the thread waiting.
std::vector<bench::Figure> Figures(const bench::Measurements& measured) {
  const double t2 = bench::Get(measured, "BM_DeviceIni/2").cpuNanoseconds;
  const double t10 = bench::Get(measured, "BM_DeviceIni/10").cpuNanoseconds;
  const double t50 = bench::Get(measured, "BM_DeviceIni/50").cpuNanoseconds;
  // Linear growth: each further interface costs as much among 50 as it did among 10.
  const double slopeLow = (t10 - t2) / 8;
  const double slopeHigh = (t50 - t10) / 40;
  const double growth = slopeHigh / slopeLow;
  return {
      {"2. DeviceIni per interface at 2 / 10 / 50 interfaces (µs); one more interface "
       "among 10→50 ÷ among 2→10",
       bench::Fixed(t2 / 2e3, 3) + " / " + bench::Fixed(t10 / 10e3, 3) + " / " +
           bench::Fixed(t50 / 50e3, 3) + "; " + bench::Fixed(growth, 2),
       "linear: ≤ 1.25", growth <= 1.25}};
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndTabulate(argc, argv, Figures);
}
