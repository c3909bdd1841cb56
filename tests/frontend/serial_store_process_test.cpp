// The serial store between processes: benches that take numbers from one store at once, and a
// bench killed at any moment, never give a number twice and never leave the store unreadable.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serial/serial_store.h"
#include "temp_folder.h"

namespace {

// A serial_reserver process with its output on a pipe.
class Reserver {
 public:
  Reserver(const std::string& store, const std::string& adapter, int count) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], STDOUT_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      const std::string countText = std::to_string(count);
      execl(SERIAL_RESERVER, SERIAL_RESERVER, store.c_str(), adapter.c_str(), countText.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
  }
  ~Reserver() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(output_);
  }

  void Kill() { kill(pid_, SIGKILL); }

  // The exit status (-1 for a signal) and the numbers printed.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Returns once the process has been given its first number (or has ended).
  void AwaitFirstNumber() {
    while (text_.find('\n') == std::string::npos && ReadSome()) {
    }
  }

  std::vector<uint64_t> Numbers() {
    while (ReadSome()) {
    }
    std::vector<uint64_t> numbers;
    std::istringstream lines(text_);
    for (uint64_t number; lines >> number;) numbers.push_back(number);
    return numbers;
  }

 private:
  bool ReadSome() {
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n > 0) text_.append(buffer, static_cast<size_t>(n));
    return n > 0;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
};

std::string StoreText(uint64_t last) {
  return "address = 0x20\nsize = 4\nformat = be\nfirst = 1\nlast = " + std::to_string(last) + "\n";
}

std::string WriteStore(const TempFolder& folder, uint64_t last) {
  const std::string text = StoreText(last);
  return folder.Write("bench.serial", std::vector<uint8_t>(text.begin(), text.end()));
}

void ExpectEachOnce(const std::vector<uint64_t>& numbers) {
  std::set<uint64_t> seen;
  for (const uint64_t number : numbers) EXPECT_TRUE(seen.insert(number).second) << number;
}

TEST(SerialStoreProcesses, TwoBenchesOnOneStoreGetDistinctNumbers) {
  TempFolder folder;
  const std::string store = WriteStore(folder, 1000);
  Reserver first(store, "bench-1", 60);
  Reserver second(store, "bench-2", 60);
  std::vector<uint64_t> numbers = first.Numbers();
  const std::vector<uint64_t> secondNumbers = second.Numbers();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  numbers.insert(numbers.end(), secondNumbers.begin(), secondNumbers.end());
  EXPECT_EQ(numbers.size(), 120u);
  ExpectEachOnce(numbers);
  auto opened = varnel::serial::SerialStore::Open(store);
  ASSERT_TRUE(std::holds_alternative<varnel::serial::SerialStore>(opened));
  const auto status = std::get<varnel::serial::SerialStore>(opened).Status();
  EXPECT_EQ(status.next, 121u);
  EXPECT_EQ(status.passed + status.failed, 120u);
}

// Killed at random moments (a fixed seed, so a failure comes back), the benches leave a store
// that still reads, in which every number a bench was given is reserved, none given twice. One
// bench is killed while it takes numbers, its neighbour at any moment from its start on.
TEST(SerialStoreProcesses, BenchesKilledAtAnyMomentNeverGiveANumberTwice) {
  TempFolder folder;
  const std::string store = WriteStore(folder, 1000000);
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delayMicroseconds(0, 50000);
  std::vector<uint64_t> given;
  for (int round = 0; round < 40; ++round) {
    Reserver bench(store, "bench-" + std::to_string(round % 3), 0);
    Reserver neighbour(store, "neighbour", 0);
    bench.AwaitFirstNumber();
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    bench.Kill();
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random) / 4));
    neighbour.Kill();
    for (Reserver* reserver : {&bench, &neighbour}) {
      reserver->Wait();
      const std::vector<uint64_t> numbers = reserver->Numbers();
      given.insert(given.end(), numbers.begin(), numbers.end());
    }
  }
  ExpectEachOnce(given);
  auto opened = varnel::serial::SerialStore::Open(store);
  ASSERT_TRUE(std::holds_alternative<varnel::serial::SerialStore>(opened))
      << std::get<std::string>(opened);
  const auto status = std::get<varnel::serial::SerialStore>(opened).Status();
  EXPECT_GE(status.passed + status.failed + status.unfinished, given.size());
  std::ifstream in(store);
  std::stringstream text;
  text << in.rdbuf();
  for (const uint64_t number : given) {
    EXPECT_NE(text.str().find("\nreserved " + std::to_string(number) + " "), std::string::npos)
        << number;
  }
  RecordProperty("numbers_given", static_cast<int>(given.size()));
}

std::string Slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A disk that fills up in the middle of a reservation (a file size limit stands for it): the
// reservation fails with the system's words and what it wrote is taken back.
TEST(SerialStoreProcesses, AReservationThatCannotBeWrittenIsRefusedAndTakenBack) {
  TempFolder folder;
  const std::string store = WriteStore(folder, 1000);
  const std::string before = Slurp(store);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 20, before.size() + 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto opened = varnel::serial::SerialStore::Open(store);
    auto& opener = std::get<varnel::serial::SerialStore>(opened);
    auto reserved = opener.Reserve({"a", "b"}, std::string(64, '0'));
    const auto* error = std::get_if<std::string>(&reserved);
    _exit(error && error->rfind(store + ": cannot write to it: File too large", 0) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(store), before);
}

}  // namespace
