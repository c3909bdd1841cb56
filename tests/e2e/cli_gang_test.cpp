#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "temp_folder.h"

// varnel-cli --gang on the stand-alone virtual adapter with several adapters: each adapter's job
// runs in a worker process of its own, whose adapter's memory dump shows what reached its chip.
namespace {

using nlohmann::json;

class CliGang : public testing::Test {
 protected:
  CliGang() : image(ImageBytes(8192, 9)), imageFile(folder.Write("image.bin", image)) {}

  // The bus setup with a memory dump for each of `adapters`, plus `faults`.
  std::string Setup(int adapters, const std::string& faults = "") const {
    std::string setup = "adapters=" + std::to_string(adapters);
    for (int n = 1; n <= adapters; ++n)
      setup += ",memory-dump@" + std::to_string(n) + "=" + Dump(n);
    return faults.empty() ? setup : setup + "," + faults;
  }
  std::string Dump(int adapter) const { return folder.File("chip" + std::to_string(adapter)); }

  std::unique_ptr<CliProcess> Start(const std::string& setup, std::vector<std::string> options) {
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--gang"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(imageFile);
    return std::make_unique<CliProcess>(
        arguments, std::vector<std::string>{"VARNEL_VIRTUAL_ADAPTER=" + setup});
  }

  bool ChipHoldsImage(int adapter) const {
    std::ifstream in(Dump(adapter), std::ios::binary);
    const std::vector<uint8_t> memory{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
    return memory.size() >= image.size() && std::equal(image.begin(), image.end(), memory.begin());
  }

  std::vector<json> LogLines() const {
    std::vector<json> lines;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  TempFolder folder;
  std::vector<uint8_t> image;
  std::string imageFile;
  std::string logFile = folder.File("gang.log");
};

constexpr const char* kPassed = "  success  Verify Successfully!\n";

TEST_F(CliGang, EveryAdapterIsProgrammedInItsOwnProcessAndLogged) {
  const auto cli = Start(Setup(3), {"--log", logFile});
  const int exitStatus = cli->Wait();
  const std::string& out = cli->output;
  EXPECT_EQ(exitStatus, 0) << out;
  EXPECT_NE(out.find("Gang of 3 adapters: virtual-1, virtual-2, virtual-3\n"), std::string::npos)
      << out;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(out.find("virtual-" + std::to_string(n) + kPassed), std::string::npos) << out;
    EXPECT_TRUE(ChipHoldsImage(n));
  }
  // Not a terminal: rows as plain lines at each step, no cursor moves.
  EXPECT_NE(out.find("virtual-2  Verify..."), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;

  std::vector<std::string> adapters;
  for (const json& line : LogLines()) {
    EXPECT_EQ(line.at("outcome"), "success") << line;
    EXPECT_EQ(line.at("set"), 1) << line;
    EXPECT_FALSE(line.contains("chip")) << line;
    adapters.push_back(line.at("adapter"));
  }
  std::sort(adapters.begin(), adapters.end());
  EXPECT_EQ(adapters, (std::vector<std::string>{"virtual-1", "virtual-2", "virtual-3"}));
}

// A fault on one adapter fails that adapter's chip alone: a flipped cell, and an adapter that
// drops off the bus in the middle of its job (which must not hold up the gang).
TEST_F(CliGang, AFaultyAdapterFailsOnlyItsOwnChip) {
  struct Case {
    const char* faults;
    const char* failedLine;
  };
  const Case cases[] = {
      {"flip@2=100",
       "virtual-2  verify-false  Verify false! 1 — First difference at address 0x000064"},
      {"drop-after@2=40", "virtual-2  program-fail  Program fail! — the program step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    const auto cli = Start(Setup(3, c.faults), {});
    const int exitStatus = cli->Wait();
    const std::string& out = cli->output;
    EXPECT_EQ(exitStatus, 1) << out;
    EXPECT_NE(out.find(c.failedLine), std::string::npos) << out;
    for (const int passing : {1, 3}) {
      EXPECT_NE(out.find("virtual-" + std::to_string(passing) + kPassed), std::string::npos) << out;
      EXPECT_TRUE(ChipHoldsImage(passing)) << passing;
    }
  }
}

TEST_F(CliGang, WithoutAnAdapterNothingIsStarted) {
  const auto cli = Start("no-adapter", {});
  EXPECT_EQ(cli->Wait(), 3) << cli->output;
  EXPECT_NE(cli->output.find("varnel-cli: no adapter found (link library " VIRTUAL_QUORLINK ")"),
            std::string::npos)
      << cli->output;
  EXPECT_EQ(cli->output.find("Program..."), std::string::npos) << cli->output;
}

TEST_F(CliGang, SeriesProgramsSetAfterSetAndTalliesChipsAndSets) {
  // Each set starts fresh workers: the third adapter's flipped cell fails its chip in both.
  const auto cli = Start(Setup(3, "flip@3=100"), {"--series", "--log", logFile});
  ASSERT_TRUE(cli->WaitFor("virtual-3  verify-false  Verify false! 1")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("set 1: 2 of 3 chips passed — 2 passed, 1 failed\n")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("Put in the chips of set 2 and press Enter")) << cli->output;
  cli->Type("\n");
  ASSERT_TRUE(cli->WaitFor("Set 2:\n")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("virtual-1  success  Verify Successfully!")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("set 2: 2 of 3 chips passed — 4 passed, 2 failed\n")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("Put in the chips of set 3 and press Enter")) << cli->output;
  cli->Type("q\n");
  EXPECT_EQ(cli->Wait(), 1) << cli->output;
  EXPECT_NE(cli->output.find(
                "Series ended (stopped by the operator): 2 sets, 6 chips — 4 passed, 2 failed"),
            std::string::npos)
      << cli->output;

  int linesOfSet[3] = {};
  for (const json& line : LogLines()) ++linesOfSet[line.at("set").get<int>()];
  EXPECT_EQ(linesOfSet[1], 3);
  EXPECT_EQ(linesOfSet[2], 3);
}

// Ctrl-C reaches the gang alone (its workers have a process group of their own); it stops every
// worker's job, and each chip's line warns that it may be partly programmed.
TEST_F(CliGang, CtrlCStopsEveryWorker) {
  image = ImageBytes(64 * 1024, 3);
  imageFile = folder.Write("large.bin", image);
  const auto cli = Start(Setup(3, "delay-us=1000"), {"--log", logFile});
  // Every worker's program pass has begun, in whatever order they got there.
  for (int started = 0; started < 3; ++started) {
    ASSERT_TRUE(cli->WaitFor("  Program...")) << cli->output;
  }
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Wait(), 130) << cli->output;
  for (int n = 1; n <= 3; ++n) {
    EXPECT_NE(cli->output.find("virtual-" + std::to_string(n) +
                               "  interrupted  Interrupted! — interrupted by SIGINT: the chip may "
                               "be partly programmed"),
              std::string::npos)
        << cli->output;
  }
  const std::vector<json> lines = LogLines();
  EXPECT_EQ(lines.size(), 3u);
  for (const json& line : lines) EXPECT_EQ(line.at("signal"), "SIGINT") << line;
}

TEST(CliGangUsage, GangTakesNoAdapterNorListing) {
  for (const char* options : {"--gang --adapter virtual-1 x.bin", "--gang --list-adapters",
                              "--gang-worker=1 x.bin", "--gang-worker=0 --adapter a x.bin"}) {
    SCOPED_TRACE(options);
    const std::string command = std::string("'" VARNEL_CLI "' ") + options + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_EQ(out.find("Program..."), std::string::npos) << out;
  }
}

}  // namespace
