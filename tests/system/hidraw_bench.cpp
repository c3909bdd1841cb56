// varnel-hidraw-bench LIBRARY PACKETS ROUNDS: the same packet sequence (a program header, PACKETS
// image packets, a read command, PACKETS packets read back) through the link library's exports and
// through hidapi's hidraw backend on the same adapter, timed, as one ratio: ours / hidapi's.
// hidapi is only the yardstick here. Both runs must read back what they wrote.
#include <hidapi/hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "link_exports.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kVendorId = 0x1130;
constexpr std::uint16_t kProductId = 0x0202;
constexpr std::size_t kReportLength = 65;

std::vector<Packet> RandomImage(std::size_t packets) {
  std::mt19937 generator(20261216);
  std::vector<Packet> image(packets);
  for (Packet& packet : image) {
    for (unsigned char& byte : packet) byte = static_cast<unsigned char>(generator());
  }
  return image;
}

// The packet moves of one run; each returns false on failure.
struct PacketMover {
  virtual ~PacketMover() = default;
  virtual bool Write(Packet& packet) = 0;
  virtual bool Read(Packet& packet) = 0;
};

class OurLink final : public PacketMover {
 public:
  explicit OurLink(const std::string& library) : link_(library) {
    if (link_.DeviceIni() != 1) throw std::runtime_error("DeviceIni failed");
  }
  bool Write(Packet& packet) override { return link_.WriteBuffer(packet.data(), 64, 0) == 1; }
  bool Read(Packet& packet) override {
    return link_.ReadBuffer(packet.data(), 64, 0) == packet.data();
  }

 private:
  LinkExports link_;
};

// The adapter's framing spelled out on hidapi: an 8-byte header in one command report, the
// packet in one data report, the read-back in one 65-byte feature report.
class HidapiLink final : public PacketMover {
 public:
  HidapiLink() {
    hid_device_info* devices = hid_enumerate(kVendorId, kProductId);
    for (hid_device_info* device = devices; device != nullptr; device = device->next) {
      if (device->usage_page != 1) continue;
      if (device->usage == 0 && data_ == nullptr) data_ = hid_open_path(device->path);
      if (device->usage == 3 && command_ == nullptr) command_ = hid_open_path(device->path);
    }
    hid_free_enumeration(devices);
    if (data_ == nullptr || command_ == nullptr) {
      throw std::runtime_error("hidapi did not find both collections of the adapter");
    }
    if (!Header(0x04, 0)) throw std::runtime_error("hidapi could not send the reset");
  }
  ~HidapiLink() override {
    if (data_ != nullptr) hid_close(data_);
    if (command_ != nullptr) hid_close(command_);
  }

  bool Write(Packet& packet) override {
    if (!Header(0x02, 0x40)) return false;
    unsigned char report[kReportLength] = {0};
    std::memcpy(report + 1, packet.data(), packet.size());
    return hid_write(data_, report, sizeof report) == static_cast<int>(sizeof report);
  }
  bool Read(Packet& packet) override {
    if (!Header(0x01, 0x40)) return false;
    unsigned char report[kReportLength] = {0};
    if (hid_get_feature_report(data_, report, sizeof report) != static_cast<int>(sizeof report)) {
      return false;
    }
    std::memcpy(packet.data(), report + 1, packet.size());
    return true;
  }

 private:
  bool Header(unsigned char command, unsigned char length) {
    unsigned char report[kReportLength] = {0, 0x55, 0x53, 0x42, 0x43, 0, length, command, 0};
    return hid_write(command_, report, sizeof report) == static_cast<int>(sizeof report);
  }

  hid_device* data_ = nullptr;
  hid_device* command_ = nullptr;
};

// Programs the image and reads it back; the time taken, or a negative value on any failure.
double TimedRun(PacketMover& mover, const std::vector<Packet>& image) {
  const auto words = static_cast<std::uint32_t>(image.size() * 16);
  std::vector<Packet> readBack(image.size());
  const auto start = Clock::now();
  Packet program = CommandPacket(0x1, words);
  if (!mover.Write(program)) return -1;
  for (Packet packet : image) {
    if (!mover.Write(packet)) return -1;
  }
  Packet read = CommandPacket(0x0, words);
  if (!mover.Write(read)) return -1;
  for (Packet& packet : readBack) {
    if (!mover.Read(packet)) return -1;
  }
  const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
  return readBack == image ? elapsed.count() : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: varnel-hidraw-bench LIBRARY PACKETS ROUNDS\n");
    return 2;
  }
  const std::string library = argv[1];
  const int rounds = std::max(1, std::atoi(argv[3]));
  const auto image =
      RandomImage(static_cast<std::size_t>(std::max(1, std::atoi(argv[2]) / rounds)));
  try {
    if (hid_init() != 0) throw std::runtime_error("hid_init failed");
    // The machine is shared and emulated: time the two side by side in short rounds, each going
    // first in turn, and take the median of the per-round ratios.
    std::vector<double> ratios;
    double oursTotal = 0;
    double theirsTotal = 0;
    for (int round = 0; round < rounds; ++round) {
      double ours = -1;
      double theirs = -1;
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          OurLink link(library);
          ours = TimedRun(link, image);
        } else {
          HidapiLink link;
          theirs = TimedRun(link, image);
        }
      }
      if (ours < 0) throw std::runtime_error("the link library's run failed");
      if (theirs < 0) throw std::runtime_error("hidapi's run failed");
      ratios.push_back(ours / theirs);
      oursTotal += ours;
      theirsTotal += theirs;
    }
    hid_exit();
    std::printf(
        "ratio ours/hidapi %.3f (median of %d rounds; totals ours %.0f ms, hidapi %.0f ms for "
        "%zu packets written and read each)\n",
        Median(ratios), rounds, oursTotal, theirsTotal, image.size() * rounds);
    return 0;
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return 1;
  }
}
