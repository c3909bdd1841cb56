#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "json_log_lines.h"
#include "shell_command.h"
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

  std::vector<json> LogLines() const { return JsonLogLines(logFile); }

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

// The workers' process IDs, found by their --adapter among the children of `gang`.
std::vector<pid_t> WorkersOf(pid_t gang, const std::string& adapter = "") {
  const ShellRun run =
      RunShellCommand("pgrep -P " + std::to_string(gang) + " -f -- '--adapter " + adapter + "'");
  std::vector<pid_t> pids;
  size_t at = 0;
  for (size_t end; (end = run.output.find('\n', at)) != std::string::npos; at = end + 1) {
    pids.push_back(static_cast<pid_t>(std::stol(run.output.substr(at, end - at))));
  }
  return pids;
}

// A stop signal to the gang alone (Ctrl-C on a terminal: the workers have a process group of
// their own) or to every process at once (pkill, a service manager) stops every worker's job
// once: each chip's line warns once that it may be partly programmed, and every chip has exactly
// one log line.
TEST_F(CliGang, AStopSignalStopsEveryWorkerAndEveryChipIsLogged) {
  struct Case {
    int signal;
    const char* name;
    bool toEveryProcess;
    int exitStatus;
  };
  const Case cases[] = {
      {SIGINT, "SIGINT", false, 130},
      {SIGTERM, "SIGTERM", true, 143},
      {SIGHUP, "SIGHUP", true, 129},
  };
  image = ImageBytes(64 * 1024, 3);
  imageFile = folder.Write("large.bin", image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logFile.c_str());
    const auto cli = Start(Setup(3, "delay-us=1000"), {"--log", logFile});
    // Every worker's program pass has begun, in whatever order they got there.
    for (int started = 0; started < 3; ++started) {
      ASSERT_TRUE(cli->WaitFor("  Program...")) << cli->output;
    }
    const std::vector<pid_t> workers = WorkersOf(cli->Pid());
    ASSERT_EQ(workers.size(), 3u);
    cli->Signal(c.signal);
    if (c.toEveryProcess) {
      for (const pid_t worker : workers) kill(worker, c.signal);
    }
    EXPECT_EQ(cli->Wait(), c.exitStatus) << cli->output;
    const std::string reason =
        std::string("interrupted by ") + c.name + ": the chip may be partly programmed";
    for (int n = 1; n <= 3; ++n) {
      const std::string row = "virtual-" + std::to_string(n) + "  interrupted  Interrupted! — ";
      const size_t at = cli->output.find(row);
      ASSERT_NE(at, std::string::npos) << cli->output;
      const std::string line = cli->output.substr(at, cli->output.find('\n', at) - at);
      EXPECT_EQ(line, row + reason);
    }
    const std::vector<json> lines = LogLines();
    EXPECT_EQ(lines.size(), 3u);
    for (const json& line : lines) EXPECT_EQ(line.at("signal"), c.name) << line;
  }
}

// A worker killed in the middle of its chip gives no line of its own: the gang writes it. The
// other chips are programmed whole.
TEST_F(CliGang, AKilledWorkersChipIsLoggedByTheGang) {
  image = ImageBytes(64 * 1024, 5);
  imageFile = folder.Write("large.bin", image);
  const auto cli = Start(Setup(3, "delay-us=1000"), {"--log", logFile});
  ASSERT_TRUE(cli->WaitFor("virtual-2  Program...")) << cli->output;
  const std::vector<pid_t> worker = WorkersOf(cli->Pid(), "virtual-2");
  ASSERT_EQ(worker.size(), 1u);
  kill(worker.front(), SIGKILL);
  EXPECT_EQ(cli->Wait(), 1) << cli->output;
  const std::string lost =
      "the worker ended without a result (ended by signal 9): the chip may be partly programmed";
  EXPECT_NE(cli->output.find("virtual-2  ended-early  Job ended early! — " + lost),
            std::string::npos)
      << cli->output;
  std::map<std::string, json> lineOf;
  for (const json& line : LogLines()) {
    EXPECT_TRUE(lineOf.emplace(line.at("adapter"), line).second) << line;
  }
  ASSERT_EQ(lineOf.size(), 3u);
  EXPECT_EQ(lineOf["virtual-2"].at("outcome"), "ended-early");
  EXPECT_EQ(lineOf["virtual-2"].at("detail"), lost);
  for (const int passing : {1, 3}) {
    EXPECT_EQ(lineOf["virtual-" + std::to_string(passing)].at("outcome"), "success");
    EXPECT_TRUE(ChipHoldsImage(passing)) << passing;
  }
}

// Workers that cannot be started (too few descriptors for their pipes) program nothing, and
// say so on their line and in the log.
TEST_F(CliGang, AWorkerThatCannotStartIsNotStartedAndLogged) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need a pipe of their own to probe memory; with every descriptor
  // taken they report a fault that is not there and end the program.
  GTEST_SKIP() << "needs descriptors that a sanitizer build takes for itself";
#endif
  // Only the standard descriptors open, and room for the log and three workers' pipes.
  const std::string command =
      "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- 2>&1; ulimit -n 8; "
      "VARNEL_VIRTUAL_ADAPTER='" +
      Setup(4) + "' exec '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK "' --gang --log '" + logFile +
      "' '" + imageFile + "'";
  const ShellRun run = RunShellCommand(command);
  const std::string notStarted =
      "  not-started  Not started! — not started: no pipe for the worker: Too many open files; "
      "nothing was sent";
  int started = 0;
  for (int n = 1; n <= 4; ++n) {
    const std::string id = "virtual-" + std::to_string(n);
    if (run.output.find(id + notStarted) != std::string::npos) continue;
    EXPECT_NE(run.output.find(id + kPassed), std::string::npos) << run.output;
    ++started;
  }
  ASSERT_LT(started, 4) << run.output;
  EXPECT_EQ(run.exitStatus, started == 0 ? 2 : 1) << run.output;
  std::map<std::string, int> linesOf;
  for (const json& line : LogLines()) {
    ++linesOf[line.at("adapter")];
    if (line.at("outcome") == "not-started") {
      EXPECT_EQ(line.at("exit"), 2);
      EXPECT_EQ(line.at("program"), "not-run");
    }
  }
  EXPECT_EQ(linesOf, (std::map<std::string, int>{
                         {"virtual-1", 1}, {"virtual-2", 1}, {"virtual-3", 1}, {"virtual-4", 1}}));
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
