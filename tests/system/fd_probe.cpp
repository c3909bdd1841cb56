// varnel-fd-probe LIBRARY ROUNDS: loads the link library, finds the adapter twice, writes a
// read command and reads one packet back, unloads the library, and so on for ROUNDS rounds,
// the way the front end uses it step after step. Passes when the process holds as many open
// file descriptors after every round as before the first load.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "link_exports.h"

namespace {

int OpenDescriptors() {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) throw std::runtime_error("cannot list /proc/self/fd");
  int count = 0;
  while (readdir(directory) != nullptr) ++count;
  closedir(directory);
  return count;
}

// One round; false when a call of the link library fails.
bool Round(const std::string& library) {
  LinkExports link(library);
  if (link.DeviceIni() != 1 || link.DeviceIni() != 1) return false;
  Packet read = CommandPacket(0x0, 16);
  if (link.WriteBuffer(read.data(), 64, 0) != 1) return false;
  Packet answer{};
  return link.ReadBuffer(answer.data(), 64, 0) == answer.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varnel-fd-probe LIBRARY ROUNDS\n");
    return 2;
  }
  const std::string library = argv[1];
  const int rounds = std::atoi(argv[2]);
  try {
    const int beforeLoading = OpenDescriptors();
    int afterFirst = 0;
    int most = 0;
    for (int round = 1; round <= rounds; ++round) {
      if (!Round(library)) {
        std::printf("a link call failed in round %d\n", round);
        return 1;
      }
      const int now = OpenDescriptors();
      if (round == 1) afterFirst = now;
      if (now > most) most = now;
    }
    const int afterLast = OpenDescriptors();
    std::printf(
        "open descriptors: %d before loading, %d after round 1, %d after round %d, at most %d\n",
        beforeLoading, afterFirst, afterLast, rounds, most);
    // Unloading the library closes all it held, so every round ends where the first began.
    return afterLast == beforeLoading && most == beforeLoading ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return 1;
  }
}
