#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "shell_command.h"
#include "temp_folder.h"

// Never twice: varnel-cli is killed (SIGKILL, no chance to tidy up) at random moments of single
// jobs, series and gangs that all take numbers from one store; afterwards no number is in two
// chips, whether the chip's memory or a log line tells it, and the store still reads.
namespace {

using nlohmann::json;

constexpr int kRounds = 30;
constexpr int kGangAdapters = 3;
constexpr uint32_t kSeed = 25;

enum class Mode { kSingle, kSeries, kGang };

struct Round {
  Mode mode;
  std::string log;
  std::vector<std::string> dumps;  // one per adapter
};

class CliSerialKill : public testing::Test {
 protected:
  // Starts one round's varnel-cli and kills it after `killAfter`.
  Round RunAndKill(int round, Mode mode, std::chrono::milliseconds killAfter) {
    Round r{mode, folder.File("round" + std::to_string(round) + ".log"), {}};
    const int adapters = mode == Mode::kGang ? kGangAdapters : 1;
    // Slow enough that a kill lands inside a job as often as between jobs.
    std::string setup = "delay-us=300,adapters=" + std::to_string(adapters);
    for (int n = 1; n <= adapters; ++n) {
      r.dumps.push_back(folder.File("round" + std::to_string(round) + "-chip" + std::to_string(n)));
      setup += ",memory-dump@" + std::to_string(n) + "=" + r.dumps.back();
    }
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--serial", store,
                                          "--log",    r.log};
    if (mode == Mode::kSeries) arguments.push_back("--series");
    if (mode == Mode::kGang) arguments.push_back("--gang");
    arguments.push_back(imageFile);
    CliProcess cli(arguments, {"VARNEL_VIRTUAL_ADAPTER=" + setup});
    if (mode == Mode::kSeries) cli.Type("\n\n\n\n");
    std::this_thread::sleep_for(killAfter);
    cli.Signal(SIGKILL);
    cli.Wait();
    return r;
  }

  // The number at the store's place in a chip's memory; none when the chip never got one.
  static std::optional<uint64_t> ChipNumber(const std::string& dump) {
    std::ifstream in(dump, std::ios::binary);
    const std::vector<uint8_t> memory{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
    if (memory.size() < 0x14) return std::nullopt;
    const uint32_t number = memory[0x10] | memory[0x11] << 8 | memory[0x12] << 16 |
                            static_cast<uint32_t>(memory[0x13]) << 24;
    if (number == 0xFFFFFFFF) return std::nullopt;
    return number;
  }

  static std::vector<uint64_t> LoggedNumbers(const std::string& log) {
    std::vector<uint64_t> numbers;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      // A line the kill cut short is no record.
      const json record = json::parse(line, nullptr, false);
      if (!record.is_discarded() && record.contains("serial")) {
        numbers.push_back(record["serial"]);
      }
    }
    return numbers;
  }

  TempFolder folder;
  std::vector<uint8_t> image = ImageBytes(2000, 3);
  std::string imageFile = folder.Write("image.bin", image);
  std::string store = folder.File("bench.serial");
};

TEST_F(CliSerialKill, NoNumberIsEverInTwoChips) {
  std::ofstream(store) << "address = 0x10\nsize = 4\nformat = le\nfirst = 1\nlast = 100000\n";
  std::mt19937 random(kSeed);
  std::vector<Round> rounds;
  for (int round = 0; round < kRounds; ++round) {
    const auto mode = static_cast<Mode>(random() % 3);
    const std::chrono::milliseconds killAfter(random() % 700);
    rounds.push_back(RunAndKill(round, mode, killAfter));
  }
  // A killed gang's workers run their jobs to the end on their own; let them.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Each number belongs to one round: a chip of a single job, the chips of a series on one
  // adapter in turn, or the chips of one gang set side by side.
  std::map<uint64_t, int> roundOf;
  int numbersSeen = 0;
  for (size_t i = 0; i < rounds.size(); ++i) {
    SCOPED_TRACE("round " + std::to_string(i));
    std::set<uint64_t> inRound;
    const std::vector<uint64_t> logged = LoggedNumbers(rounds[i].log);
    EXPECT_EQ(std::set<uint64_t>(logged.begin(), logged.end()).size(), logged.size());
    inRound.insert(logged.begin(), logged.end());
    std::set<uint64_t> inChips;
    for (const std::string& dump : rounds[i].dumps) {
      if (const auto number = ChipNumber(dump)) {
        EXPECT_TRUE(inChips.insert(*number).second) << "number " << *number << " in two chips";
        inRound.insert(*number);
      }
    }
    for (const uint64_t number : inRound) {
      ++numbersSeen;
      const auto [at, fresh] = roundOf.emplace(number, static_cast<int>(i));
      EXPECT_TRUE(fresh) << "number " << number << " also in round " << at->second;
    }
  }
  EXPECT_GT(numbersSeen, 0);

  const ShellRun status = RunShellCommand(std::string(VARNEL_CLI) + " --serial-status " + store);
  EXPECT_EQ(status.exitStatus, 0) << status.output;
}

}  // namespace
