// The uhid adapter program's options for several adapters: which adapter the faults hit, and
// where each one's target memory goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "adapter_options.h"
#include "several_adapters.h"

namespace varnel::uhid {
namespace {

std::optional<AdapterOptions> Parse(std::vector<std::string> arguments, std::string& error) {
  arguments.insert(arguments.begin(), "varnel-uhid-adapter");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseAdapterOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(SeveralAdapters, TheFaultsHitTheNamedAdapterOnly) {
  std::string error;
  const auto options =
      Parse({"--adapters", "3", "--faulty-adapter", "2", "--short-read", "4",
             "--unplug-after-writes", "9", "--report-length", "33", "--dump", "/tmp/memory"},
            error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->adapterCount, 3u);

  const AdapterOptions faulty = OptionsOfAdapter(*options, 2);
  EXPECT_EQ(faulty.shortRead, 4u);
  EXPECT_EQ(faulty.unplugAfterPacketsWritten, 9u);
  for (const std::uint64_t sound : {1, 3}) {
    const AdapterOptions other = OptionsOfAdapter(*options, sound);
    EXPECT_EQ(other.shortRead, 0u);
    EXPECT_EQ(other.unplugAfterPacketsWritten, 0u);
    EXPECT_EQ(other.reportLength, 33u);
  }
  EXPECT_EQ(DumpPathOfAdapter(*options, 1), "/tmp/memory.1");
  EXPECT_EQ(DumpPathOfAdapter(*options, 3), "/tmp/memory.3");
}

TEST(SeveralAdapters, WithoutAFaultyAdapterTheFaultsHitEveryOneAndOneAdapterKeepsItsDumpPath) {
  std::string error;
  const auto options = Parse({"--short-read", "4", "--dump", "/tmp/memory"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->adapterCount, 1u);
  EXPECT_EQ(OptionsOfAdapter(*options, 1).shortRead, 4u);
  EXPECT_EQ(DumpPathOfAdapter(*options, 1), "/tmp/memory");

  const auto several = Parse({"--adapters", "2", "--short-read", "4"}, error);
  ASSERT_TRUE(several) << error;
  EXPECT_EQ(OptionsOfAdapter(*several, 2).shortRead, 4u);
  EXPECT_EQ(DumpPathOfAdapter(*several, 2), "");
}

TEST(SeveralAdapters, CountsOutOfRangeAreRefused) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--adapters", "0"},
                                             {"--adapters", "17"},
                                             {"--adapters", "2", "--faulty-adapter", "3"},
                                             {"--faulty-adapter", "2"}}) {
    std::string error;
    EXPECT_FALSE(Parse(arguments, error)) << arguments[0] << " " << arguments[1];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace varnel::uhid
