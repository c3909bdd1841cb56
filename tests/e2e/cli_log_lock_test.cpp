// A log whose lock another program holds and never lets go (a stuck file server, a tool that locks
// the file): varnel-cli waits for it only so long, says so and exits with the log's status, and a
// stop signal during that wait ends it at once. The chip's result is printed either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "temp_folder.h"

namespace {

// The lock every writer of the log agrees on, held by this test for as long as it lives.
class HeldLogLock {
 public:
  explicit HeldLogLock(const std::string& file)
      : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
  }
  ~HeldLogLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CliLogLock, AHeldLockEndsTheJobWithTheLogsStatusAndItsResultPrinted) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string adapters;
    std::string result;  // a line that the chip's result gives
  };
  const Case cases[] = {
      {"one job", {}, "", "Verify Successfully!"},
      {"a gang of two", {"--gang"}, "adapters=2", "virtual-2  success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string image = folder.Write("image.bin", ImageBytes(1024, 3));
    const std::string log = folder.File("held.jsonl");
    HeldLogLock lock(log);
    ASSERT_TRUE(lock.Held());
    std::vector<std::string> arguments{VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--log", log};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(image);
    CliProcess job(arguments, {"VARNEL_VIRTUAL_ADAPTER=" + c.adapters});
    EXPECT_EQ(job.Wait(), 2) << job.output;
    EXPECT_NE(job.output.find(c.result), std::string::npos) << job.output;
    EXPECT_NE(job.output.find("cannot write the log " + log +
                              ": cannot lock it: another program has held its lock for 5 s "
                              "without writing to it"),
              std::string::npos)
        << job.output;
    EXPECT_EQ(Contents(log), "");
  }
}

TEST(CliLogLock, AStopSignalDuringTheWaitEndsTheJobAsTheSignalDoes) {
  TempFolder folder;
  const std::string image = folder.Write("image.bin", ImageBytes(1024, 5));
  const std::string log = folder.File("held.jsonl");
  HeldLogLock lock(log);
  ASSERT_TRUE(lock.Held());
  CliProcess job({VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--log", log, image},
                 {"VARNEL_VIRTUAL_ADAPTER="});
  ASSERT_TRUE(job.WaitFor("Verify Successfully!")) << job.output;
  // The result is printed just before the line goes to the log: let the wait begin.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  job.Signal(SIGINT);
  EXPECT_EQ(job.Wait(), 130) << job.output;
  EXPECT_NE(job.output.find("a stop signal ended the wait for the lock that another program holds"),
            std::string::npos)
      << job.output;
}

}  // namespace
