// The window as a production station on the virtual adapter: single jobs through the link
// library in this process (its shared bus), gangs through varnel-cli workers beside this program
// (each with a bus of its own, set by VARNEL_VIRTUAL_ADAPTER). The verdict the window shows must
// agree with what each chip holds: never green on a chip that lacks the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gui/window_controller.h"
#include "gui/window_options.h"
#include "json_log_lines.h"
#include "recording_shell.h"
#include "shared_virtual_bus.h"
#include "temp_folder.h"
#include "virtual_bus_setup.h"

namespace {

using varnel::Verdict;

constexpr size_t kImageSize = 2048;

std::vector<uint8_t> FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Holds(std::span<const uint8_t> memory, const std::vector<uint8_t>& image) {
  return memory.size() >= image.size() && std::equal(image.begin(), image.end(), memory.begin());
}

class StationRun : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("VARNEL_VIRTUAL_ADAPTER"); }

  // A station window made from `arguments` after --image, on the virtual link library.
  void Start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--image", imageFile_});
    const varnel::WindowCommandLine line = varnel::ParseWindowCommandLine(arguments);
    ASSERT_EQ(line.action, varnel::WindowCommandLine::Action::kOpenWindow) << line.error;
    auto frontEnd = std::make_unique<varnel::FrontEnd>(VIRTUAL_QUORLINK);
    // The virtual library is no adapter of the system: no adapter lock.
    frontEnd->SystemAdapter.reset();
    shell_ = std::make_unique<RecordingShell>();
    controller_ =
        std::make_unique<varnel::WindowController>(*shell_, std::move(frontEnd), line.options);
    shell_->controller = controller_.get();
    controller_->FormShow();
  }

  // The gang's workers: VARNEL_VIRTUAL_ADAPTER `settings`, each chip's memory dumped.
  void SetGangAdapters(const std::string& settings) {
    std::string text = settings;
    for (int chip = 1; chip <= 3; ++chip) {
      text += ",memory-dump@" + std::to_string(chip) + "=" + Dump(chip);
    }
    setenv("VARNEL_VIRTUAL_ADAPTER", text.c_str(), 1);
  }
  // The log's lines as adapter and outcome; the workers end, and are logged, in any order.
  std::map<std::string, std::string> OutcomesByAdapter() const {
    std::map<std::string, std::string> outcomes;
    for (const auto& line : JsonLogLines(log_)) outcomes[line["adapter"]] = line["outcome"];
    return outcomes;
  }
  std::string Dump(int chip) const { return folder_.File("chip" + std::to_string(chip) + ".bin"); }

  TempFolder folder_;
  std::vector<uint8_t> image_ = ImageBytes(kImageSize);
  std::string imageFile_ = folder_.Write("fw.bin", image_);
  std::string log_ = folder_.File("bench.log");
  std::unique_ptr<RecordingShell> shell_;
  std::unique_ptr<varnel::WindowController> controller_;
};

TEST_F(StationRun, OnePressProgramsTheWholeGang) {
  SetGangAdapters("adapters=3,flip@2=0x10");
  Start({"--gang", "--expect-adapters", "3", "--log", log_});
  EXPECT_EQ(shell_->log.front(), "become 1");
  controller_->BitBtn2Click();

  EXPECT_TRUE(shell_->presets.empty());
  ASSERT_EQ(shell_->rows.size(), 3u);
  const Verdict expected[] = {Verdict::kPassed, Verdict::kFailed, Verdict::kPassed};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shell_->rows[i].adapterId, "virtual-" + std::to_string(i + 1));
    EXPECT_EQ(shell_->rows[i].verdict, expected[i]);
    EXPECT_EQ(shell_->rows[i].tally,
              expected[i] == Verdict::kPassed ? "Passed 1  Failed 0" : "Passed 0  Failed 1");
  }
  EXPECT_EQ(shell_->rows[0].verdictText, "Verify Successfully!");
  EXPECT_EQ(shell_->rows[1].verdictText, "Verify false! 1");
  EXPECT_EQ(shell_->verdict, Verdict::kFailed);
  EXPECT_EQ(shell_->verdictText, "1 of 3 failed");
  EXPECT_EQ(shell_->tally, "Passed 2  Failed 1");
  EXPECT_EQ(OutcomesByAdapter(), (std::map<std::string, std::string>{{"virtual-1", "success"},
                                                                     {"virtual-2", "verify-false"},
                                                                     {"virtual-3", "success"}}));
  EXPECT_TRUE(Holds(FileBytes(Dump(1)), image_));
  EXPECT_FALSE(Holds(FileBytes(Dump(2)), image_));
  EXPECT_TRUE(Holds(FileBytes(Dump(3)), image_));

  // The next set clears the last one's verdicts as it begins.
  controller_->BitBtn2Click();
  EXPECT_EQ(shell_->tally, "Passed 4  Failed 2");
  EXPECT_EQ(shell_->rows[2].tally, "Passed 2  Failed 0");
  // Every line is the window's, though its workers are varnel-cli.
  const auto lines = JsonLogLines(log_);
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& line : lines) {
    const std::string tool = line["tool"].get<std::string>();
    EXPECT_EQ(tool.rfind("varnel ", 0), 0u) << tool;
  }
}

TEST_F(StationRun, ClosingDuringASetStopsItLogsEveryChipThenCloses) {
  SetGangAdapters("adapters=3,delay-us=2000");
  image_ = ImageBytes(64 * 1024);
  folder_.Write("fw.bin", image_);
  Start({"--gang", "--log", log_});
  bool asked = false;
  shell_->onPump = [&] {
    if (asked || shell_->rows.empty() || shell_->rows[0].percent < 5) return;
    asked = true;
    EXPECT_FALSE(controller_->CloseRequested());
  };
  controller_->BitBtn2Click();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(shell_->closed);
  EXPECT_EQ(shell_->log.back(), "close");
  // Each chip once, in the order the workers ended; none of them programmed whole.
  const std::map<std::string, std::string> outcomes = OutcomesByAdapter();
  EXPECT_EQ(JsonLogLines(log_).size(), 3u);
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& [adapter, outcome] : outcomes) EXPECT_NE(outcome, "success") << adapter;
  for (const varnel::StationRow& row : shell_->rows) EXPECT_EQ(row.verdict, Verdict::kFailed);
}

// The virtual adapter's faults at random (a fixed seed, so that a failure can be run again):
// whatever a press comes to, a chip shown green holds the image.
std::vector<std::string> SeededFaults(int count) {
  std::mt19937 random(20261218);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::string> faults;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(1 + below(60));
    const std::string offset = std::to_string(below(static_cast<int>(kImageSize) + 200));
    switch (below(8)) {
      case 0:
        faults.push_back("flip=" + offset + ":" + std::to_string(1 + below(255)));
        break;
      case 1:
        faults.push_back("stick=" + offset + ":" + std::to_string(below(256)));
        break;
      case 2:
        faults.push_back("refuse-write=" + n);
        break;
      case 3:
        faults.push_back("refuse-read=" + n);
        break;
      case 4:
        faults.push_back("short-read=" + n);
        break;
      case 5:
        faults.push_back("drop-after=" + std::to_string(1 + below(160)));
        break;
      case 6:
        faults.push_back("unstored-packet=" + std::to_string(1 + below(34)));
        break;
      default:
        faults.push_back("fail-discovery=" + std::to_string(1 + below(8)));
        break;
    }
  }
  return faults;
}

bool IsBusKey(const std::string& fault) {
  return fault.rfind("fail-discovery", 0) == 0;
}

TEST_F(StationRun, UnderRandomFaultsNoChipThatLacksTheImageIsGreen) {
  const std::vector<std::string> faults = SeededFaults(20);
  for (size_t i = 0; i < faults.size(); ++i) {
    const bool gang = i % 2 == 1;
    if (!gang) {
      SCOPED_TRACE("single job, " + faults[i]);
      std::string error;
      const auto setup = sim::ParseVirtualBusSetup(faults[i], error);
      ASSERT_TRUE(setup) << error;
      sim::SharedVirtualBus().Configure(*setup);
      Start({});
      controller_->BitBtn2Click();
      ASSERT_NE(shell_->verdict, Verdict::kNone);
      EXPECT_FALSE(shell_->verdictText.empty());
      if (shell_->verdict == Verdict::kPassed) {
        EXPECT_TRUE(Holds(sim::SharedVirtualBus().Adapter(0).Memory().Bytes(), image_));
      }
      continue;
    }
    const int faulty = 1 + static_cast<int>(i / 2 % 3);
    const std::string fault = IsBusKey(faults[i]) ? faults[i]
                                                  : faults[i].substr(0, faults[i].find('=')) + "@" +
                                                        std::to_string(faulty) +
                                                        faults[i].substr(faults[i].find('='));
    SCOPED_TRACE("gang of three, " + fault);
    for (int chip = 1; chip <= 3; ++chip) std::remove(Dump(chip).c_str());
    SetGangAdapters("adapters=3," + fault);
    Start({"--gang"});
    controller_->BitBtn2Click();
    ASSERT_NE(shell_->verdict, Verdict::kNone);
    for (size_t row = 0; row < shell_->rows.size(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_NE(shell_->rows[row].verdict, Verdict::kNone);
      if (shell_->rows[row].verdict == Verdict::kPassed) {
        EXPECT_TRUE(Holds(FileBytes(Dump(static_cast<int>(row) + 1)), image_));
      }
    }
  }
}

}  // namespace
