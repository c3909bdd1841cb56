#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "temp_folder.h"

// varnel-cli --expect-adapters on the stand-alone virtual adapter: a bench of four sockets whose
// second adapter is dead (not on the bus) programs nothing, a single job and a gang alike, and a
// series stops before the chip whose adapter went away.
namespace {

class CliExpectedAdapters : public testing::Test {
 protected:
  CliExpectedAdapters() : imageFile(folder.Write("image.bin", ImageBytes(4096, 3))) {}

  std::unique_ptr<CliProcess> Start(const std::string& setup,
                                    const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(imageFile);
    return std::make_unique<CliProcess>(
        arguments, std::vector<std::string>{"VARNEL_VIRTUAL_ADAPTER=" + setup});
  }

  // Four sockets, the second one's adapter dead; each chip's memory dumped when it was written.
  std::string DeadSecondSocket() const {
    std::string setup = "adapters=4,no-adapter@2";
    for (int n = 1; n <= 4; ++n) setup += ",memory-dump@" + std::to_string(n) + "=" + Dump(n);
    return setup;
  }
  std::string Dump(int adapter) const { return folder.File("chip" + std::to_string(adapter)); }
  bool AnyChipWritten() const {
    for (int n = 1; n <= 4; ++n) {
      if (std::filesystem::exists(Dump(n))) return true;
    }
    return false;
  }

  TempFolder folder;
  std::string imageFile;
};

TEST_F(CliExpectedAdapters, NothingIsSentUnlessExactlyTheExpectedAdaptersAreAttached) {
  struct Case {
    std::vector<std::string> options;
    int exitStatus;
    std::string said;
  };
  const std::string nothingSent = "; nothing was sent\n";
  const Case cases[] = {
      {{"--gang", "--expect-adapters", "4"},
       3,
       "varnel-cli: expected 4 adapters, 3 attached (1 adapter missing); attached: virtual-1, "
       "virtual-3, virtual-4" +
           nothingSent},
      {{"--gang", "--expect-adapters", "virtual-1,virtual-2,virtual-3,virtual-4"},
       3,
       "varnel-cli: not the adapters expected: missing virtual-2" + nothingSent},
      {{"--gang", "--series", "--expect-adapters=virtual-4,virtual-1,virtual-3,virtual-2"},
       3,
       "varnel-cli: not the adapters expected: missing virtual-2" + nothingSent},
      {{"--expect-adapters", "virtual-1,virtual-2"},
       3,
       "varnel-cli: not the adapters expected: missing virtual-2; extra virtual-3, virtual-4" +
           nothingSent},
      {{"--adapter", "virtual-3", "--expect-adapters", "2"},
       3,
       "varnel-cli: expected 2 adapters, 3 attached (1 adapter too many); attached: virtual-1, "
       "virtual-3, virtual-4" +
           nothingSent},
      // The bench as it is: the three live sockets are programmed.
      {{"--gang", "--expect-adapters", "3"},
       0,
       "Gang of 3 adapters: virtual-1, virtual-3, virtual-4\n"},
      {{"--expect-adapters", "virtual-1,virtual-3,virtual-4"}, 0, "Verify Successfully!\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += option + " ";
    SCOPED_TRACE(shown);
    for (int n = 1; n <= 4; ++n) std::filesystem::remove(Dump(n));
    const auto cli = Start(DeadSecondSocket(), c.options);
    EXPECT_EQ(cli->Wait(), c.exitStatus) << cli->output;
    EXPECT_NE(cli->output.find(c.said), std::string::npos) << cli->output;
    if (c.exitStatus != 0) {
      EXPECT_EQ(cli->output.find("Program"), std::string::npos) << cli->output;
      EXPECT_EQ(cli->output.find("Gang of"), std::string::npos) << cli->output;
      EXPECT_FALSE(AnyChipWritten());
    }
  }
}

// Before every chip of a series: the adapter leaves the bus after the first chip, and the second
// is never started, whatever the operator asks.
TEST_F(CliExpectedAdapters, ASeriesStopsBeforeAChipWhoseAdapterIsGone) {
  const auto cli = Start("unplug-after-chip=1", {"--series", "--expect-adapters", "virtual-1"});
  ASSERT_TRUE(cli->WaitFor("chip 1: passed — 1 passed, 0 failed\n")) << cli->output;
  ASSERT_TRUE(cli->WaitFor("Put in chip 2 and press Enter")) << cli->output;
  cli->Type("\n");
  EXPECT_EQ(cli->Wait(), 3) << cli->output;
  for (const char* line :
       {"varnel-cli: not the adapters expected: missing virtual-1; nothing was sent\n",
        "Series ended (the adapters attached are not those expected): 1 chip — 1 passed, 0 "
        "failed\n"}) {
    EXPECT_NE(cli->output.find(line), std::string::npos) << cli->output;
  }
  EXPECT_EQ(cli->output.find("Chip 2:"), std::string::npos) << cli->output;
}

}  // namespace
