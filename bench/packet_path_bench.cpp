// The software cost of one 64-byte packet on its whole way through the front end and the link
// library, against the floor that any implementation pays for it on a real system: the two
// system calls that put its header report and its data report on the wire.
//
// The link library is the virtual adapter's libquorlink.so, loaded by file name as the product
// loads it; its HID layer is the emulated adapter with no timing model, so the figures are the
// CPU cost of our code (and of the emulator that stands in for the device).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "figure_table.h"
#include "job/command_packets.h"
#include "job/front_end.h"
#include "job/link_binding.h"
#include "quiet_view.h"
#include "shared_virtual_bus.h"

namespace {

constexpr std::size_t kTargetMemoryBytes = std::size_t{16} << 20;
constexpr std::uint32_t kWordsPerPass = kTargetMemoryBytes / 4;
constexpr std::uint64_t kPacketsPerPass = kTargetMemoryBytes / varnel::kPacketSize;
constexpr std::size_t kReportLength = 65;

// A front end whose link is open on a fresh virtual adapter, as inside a job step.
class OpenLinkSession {
 public:
  OpenLinkSession() {
    sim::VirtualBusSetup setup;
    setup.adapters.front().config.memorySize = kTargetMemoryBytes;
    sim::SharedVirtualBus().Configure(setup);
    frontEnd_.CreateStreams();
    if (!varnel::OpenLink(frontEnd_)) throw std::runtime_error("the virtual adapter did not open");
  }
  ~OpenLinkSession() { varnel::ReleaseLink(frontEnd_); }

  varnel::FrontEnd& frontEnd() { return frontEnd_; }
  bench::QuietView& view() { return view_; }

  // The adapter saw no protocol error: every packet went where a job's packet goes.
  bool AdapterContent() {
    return sim::SharedVirtualBus().Adapter().Log().Empty() && !frontEnd_.AbortFlag;
  }

 private:
  varnel::FrontEnd frontEnd_{VIRTUAL_QUORLINK};
  bench::QuietView view_;
};

void BM_WritePacketPath(benchmark::State& state) {
  OpenLinkSession session;
  varnel::FrontEnd& frontEnd = session.frontEnd();
  std::array<std::uint8_t, varnel::kPacketSize> data;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::uint64_t packetsLeft = 0;
  for (auto _ : state) {
    // The adapter takes image packets while a program pass is announced; a new pass starts
    // once the target memory is full (one header packet every 262144 data packets).
    if (packetsLeft == 0) {
      varnel::SendProgramHeader(frontEnd, session.view(), 0, kWordsPerPass);
      varnel::FlushPacket(frontEnd, session.view());
      packetsLeft = kPacketsPerPass;
    }
    varnel::AppendToPacket(frontEnd, session.view(), data.data(), varnel::kPacketSize);
    --packetsLeft;
  }
  if (!session.AdapterContent()) state.SkipWithError("the adapter did not take every packet");
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadPacketPath(benchmark::State& state) {
  OpenLinkSession session;
  varnel::FrontEnd& frontEnd = session.frontEnd();
  std::array<std::uint8_t, varnel::kPacketSize> packet;
  std::uint64_t packetsLeft = 0;
  for (auto _ : state) {
    if (packetsLeft == 0) {
      varnel::SendReadCommand(frontEnd, session.view(), 0, kWordsPerPass);
      packetsLeft = kPacketsPerPass;
    }
    if (!varnel::LinkRead(frontEnd, packet.data(), varnel::kPacketSize)) break;
    benchmark::DoNotOptimize(packet);
    --packetsLeft;
  }
  if (!session.AdapterContent()) state.SkipWithError("a packet could not be read back");
  state.SetItemsProcessed(state.iterations());
}

// What the system charges for one packet's two reports at the least: two writes of 65 bytes.
void BM_FloorTwoWrites(benchmark::State& state) {
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::array<std::uint8_t, kReportLength> report{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(fd, report.data(), report.size()));
    benchmark::DoNotOptimize(write(fd, report.data(), report.size()));
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_WritePacketPath)->Repetitions(7);
BENCHMARK(BM_ReadPacketPath)->Repetitions(7);
BENCHMARK(BM_FloorTwoWrites)->Repetitions(7);

// CPU time on both sides: what a packet costs, not how long a loaded machine kept the thread off
// its processor.
std::vector<bench::Figure> Figures(const bench::Measurements& measured) {
  const double floor = bench::Get(measured, "BM_FloorTwoWrites").cpuNanoseconds;
  std::vector<bench::Figure> figures;
  for (const auto& [name, benchmarkName] :
       {std::pair{"write", "BM_WritePacketPath"}, std::pair{"read", "BM_ReadPacketPath"}}) {
    const double path = bench::Get(measured, benchmarkName).cpuNanoseconds;
    const double ratio = path / floor;
    figures.push_back({std::string("1. one packet ") + name + " / two 65-byte write(2) (" +
                           bench::Fixed(path, 0) + " ns / " + bench::Fixed(floor, 0) + " ns)",
                       bench::Fixed(ratio, 2), "< 1.00", ratio < 1.0});
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndTabulate(argc, argv, Figures);
}
