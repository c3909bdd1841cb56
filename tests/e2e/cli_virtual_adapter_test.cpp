#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.h"

// varnel-cli loading the stand-alone virtual link library by file name, configured through
// VARNEL_VIRTUAL_ADAPTER, with the target memory dumped when the program ends.
namespace {

struct CliRun {
  int exitStatus = -1;
  std::string output;  // standard output and error
  std::vector<uint8_t> memory;
};

CliRun RunCli(const TempFolder& folder, const std::string& image, const std::string& setup) {
  const std::string dump = folder.File("memory.bin");
  std::remove(dump.c_str());
  const std::string command = "VARNEL_VIRTUAL_ADAPTER='" + setup + ",memory-dump=" + dump +
                              "' '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK "' '" + image +
                              "' 2>&1";
  CliRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream file(dump, std::ios::binary);
  run.memory.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return run;
}

bool Holds(const std::vector<uint8_t>& memory, const std::vector<uint8_t>& image) {
  return memory.size() >= image.size() && std::equal(image.begin(), image.end(), memory.begin()) &&
         std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(image.size()), memory.end(),
                     [](uint8_t b) { return b == 0xFF; });
}

TEST(CliWithVirtualAdapter, ResultsExitStatusAndTargetMemory) {
  struct Case {
    const char* setup;
    int exitStatus;
    const char* lastLine;
    bool programmed;
  };
  const Case cases[] = {
      {"memory=1M", 0, "Verify Successfully!", true},
      {"report-length=9", 0, "Verify Successfully!", true},
      {"report-length=64,delay-us=10", 0, "Verify Successfully!", true},
      {"flip=100:0x01", 1, "Verify false! 1", false},
      {"drop-after=40", 1, "Program fail!", false},
      {"no-adapter", 3, nullptr, false},
  };
  TempFolder folder;
  const std::vector<uint8_t> image = ImageBytes(4096, 3);
  const std::string file = folder.Write("image.bin", image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    const CliRun run = RunCli(folder, file, c.setup);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    if (c.lastLine != nullptr) {
      EXPECT_NE(run.output.find(c.lastLine), std::string::npos) << run.output;
    }
    EXPECT_EQ(Holds(run.memory, image), c.programmed);
    EXPECT_EQ(run.output.find("protocol errors"), std::string::npos) << run.output;
  }
}

TEST(CliWithVirtualAdapter, BadSetupIsReportedAndNoAdapterIsFound) {
  TempFolder folder;
  const CliRun run = RunCli(folder, folder.Write("x.bin", ImageBytes(64)), "frobnicate=1");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.output.find("VARNEL_VIRTUAL_ADAPTER: unknown key 'frobnicate'"), std::string::npos)
      << run.output;
}

}  // namespace
