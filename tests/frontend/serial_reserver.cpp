// A bench in miniature for the serial store's tests between processes: reserves one number after
// another from STORE for ADAPTER, COUNT times (0: until it is killed), and records each one's end,
// passed and failed by turns. Each number is printed on a line of its own once the store has
// given it, that is, when a chip could have got it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "serial/serial_store.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: serial_reserver STORE ADAPTER COUNT\n");
    return 2;
  }
  auto opened = varnel::serial::SerialStore::Open(argv[1]);
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 2;
  }
  auto& store = std::get<varnel::serial::SerialStore>(opened);
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; count == 0 || i < count; ++i) {
    auto reserved = store.Reserve({argv[2]}, std::string(64, '0'));
    if (auto* error = std::get_if<std::string>(&reserved)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    const uint64_t number = std::get<0>(reserved).front().number;
    // Unbuffered, so that a kill right after it still leaves the line for the test.
    const std::string line = std::to_string(number) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return 1;
    }
    // The chip's job, short: long enough for a neighbour polling for the store's lock to get it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (auto error = store.RecordEnd(number, i % 2 == 0)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}
