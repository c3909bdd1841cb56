/*
 * Runs whole jobs against a simulated adapter that has no faults and checks both ends: the labels
 * shown to the user, and the commands, packets and memory seen by the target. Each test sets up
 * the bus if it needs something other than the default, calls Run with an image, then compares the
 * recorded traffic and memory. The expected counts are worked out from the image size, so a change
 * in the packet sequence shows up here.
 */
#include <gtest/gtest.h>

#include "virtual_job.h"

namespace {

using sim::CommandKind;
using sim::ReceivedCommand;

// The exact command order of a successful job. An empty image still sends the program command,
// with a count of 0, but no read command, since there is nothing to verify.
std::vector<ReceivedCommand> JobCommands(uint64_t words) {
  std::vector<ReceivedCommand> commands = {{CommandKind::kLeadIn},
                                           {.kind = CommandKind::kCommand3, .parameter = 32},
                                           {CommandKind::kCommand2},
                                           {.kind = CommandKind::kCommand3, .parameter = 32},
                                           {.kind = CommandKind::kProgram, .wordCount = words}};
  if (words > 0) commands.push_back({.kind = CommandKind::kRead, .wordCount = words});
  commands.push_back({CommandKind::kFinish});
  return commands;
}

class ImageRoundTrip : public VirtualJobTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImageRoundTrip, ProgramsVerifiesAndLeavesTheImageInTheTarget) {
  const size_t size = GetParam();
  const std::vector<uint8_t> image = ImageBytes(size);
  const Result result = Run(image);

  EXPECT_EQ(result.labels, SuccessLabels(size));
  EXPECT_EQ(result.report.program, varnel::JobReport::ProgramResult::kOk);
  ExpectNothingHeld();
  ExpectMemoryHolds(image);
  ExpectNoProtocolErrors();
  // Sizes are rounded up to whole 4-byte words: 65 bytes make 17 words.
  const uint64_t words = (size + 3) / 4;
  EXPECT_EQ(Adapter().Commands(), JobCommands(words));
  // Lead-in, three preparation commands, program command, image packets of up to 64 bytes, read
  // command if any, finish. For 65 bytes that is 1 + 3 + 1 + 2 + 1 + 1 = 9, for an empty image 6.
  EXPECT_EQ(Adapter().PacketsWritten(), 1 + 3 + 1 + (size + 63) / 64 + (words > 0 ? 1 : 0) + 1);
  // Reading goes by whole words, so 65 bytes come back as 68, in 2 packets.
  EXPECT_EQ(Adapter().PacketsRead(), (words * 4 + 63) / 64);
  // The verify pass has a reset of its own, which an empty image leaves out.
  EXPECT_EQ(Adapter().Resets(), words > 0 ? 6u : 5u);
}

// The sizes lie on and around the word and packet borders, where rounding errors would show.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageRoundTrip,
                         ::testing::Values(0, 1, 5, 63, 64, 65, 100, 4096, size_t{1} << 20));

struct ReportLengths {
  uint16_t command;
  uint16_t data;
};

// GoogleTest finds this by the argument's type and prints the two lengths instead of raw bytes.
void PrintTo(const ReportLengths& lengths, std::ostream* out) {
  *out << "command " << lengths.command << ", data " << lengths.data;
}

class ReportLengthRoundTrip : public VirtualJobTest,
                              public ::testing::WithParamInterface<ReportLengths> {};

TEST_P(ReportLengthRoundTrip, CollectionsOfAnyOutputReportLengthCarryTheJob) {
  // GetParam is static, so the lambda can call it without capturing anything.
  ConfigureAdapter([](sim::AdapterSetup& adapter) {
    adapter.commandReportLength = GetParam().command;
    adapter.dataReportLength = GetParam().data;
  });
  const std::vector<uint8_t> image = ImageBytes(1000);
  EXPECT_EQ(Run(image).labels, SuccessLabels(image.size()));
  ExpectMemoryHolds(image);
  ExpectNoProtocolErrors();
}

// The last two pairs differ within themselves, so a length taken from the wrong collection would
// be noticed.
INSTANTIATE_TEST_SUITE_P(Lengths, ReportLengthRoundTrip,
                         ::testing::Values(ReportLengths{65, 65}, ReportLengths{64, 64},
                                           ReportLengths{33, 33}, ReportLengths{9, 9},
                                           ReportLengths{5, 65}, ReportLengths{65, 2}),
                         [](const auto& info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores; {9, 9} becomes command9_data9.
                           return "command" + std::to_string(info.param.command) + "_data" +
                                  std::to_string(info.param.data);
                         });

TEST_F(VirtualJobTest, ObjectFilesAreProgrammedFromByte256) {
  const std::vector<uint8_t> file = ImageBytes(256 + 100, 9);
  const std::vector<uint8_t> image(file.begin() + 256, file.end());
  // The extension counts in either case: of 356 bytes, the last 100 are programmed.
  for (const char* name : {"a.obj", "IMAGE.OBJ"}) {
    SCOPED_TRACE(name);
    Bus().Configure({});
    EXPECT_EQ(Run(file, name).labels, SuccessLabels(image.size()));
    ExpectMemoryHolds(image);
  }
  // Only the final extension decides, so here all 356 bytes are image.
  Bus().Configure({});
  EXPECT_EQ(Run(file, "image.obj.bin").labels, SuccessLabels(file.size()));
  ExpectMemoryHolds(file);

  // Only the header: nothing to program, nothing to verify.
  Bus().Configure({});
  EXPECT_EQ(Run(ImageBytes(256), "empty.obj").labels, SuccessLabels(0));
  ExpectMemoryHolds({});
  ExpectNoProtocolErrors();
}

// With 100 of the 256 header bytes, Run must throw before the first reset, leaving the target
// untouched.
TEST_F(VirtualJobTest, ObjectFileShorterThanItsHeaderSendsNothing) {
  EXPECT_ANY_THROW(Run(ImageBytes(100), "short.obj"));
  EXPECT_TRUE(Adapter().Commands().empty());
  EXPECT_EQ(Adapter().Resets(), 0u);
}

// The adapter is found and driven wherever it sits among the system's HID interfaces.
TEST_F(VirtualJobTest, AdapterAmongOtherDevices) {
  struct Case {
    const char* name;
    std::function<void(sim::VirtualBusSetup&)> arrange;
  };
  const Case cases[] = {
      {"foreign devices listed first", [](auto& s) { s.foreignDevicesFirst = true; }},
      {"command collection listed first", [](auto& s) { s.adapters[0].commandFirst = true; }},
      {"a second adapter after it", [](auto& s) { s.adapters.push_back({}); }},
  };
  const std::vector<uint8_t> image = ImageBytes(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::VirtualBusSetup setup;
    c.arrange(setup);
    Bus().Configure(setup);
    EXPECT_EQ(Run(image).labels, SuccessLabels(image.size()));
    ExpectMemoryHolds(image);
    ExpectNoProtocolErrors();
    // Only the last case has two adapters; the job must go to the first and send the second no
    // command.
    if (Bus().AdapterCount() == 2) {
      ExpectMemoryHolds({}, 1);
      EXPECT_TRUE(Adapter(1).Commands().empty());
    }
  }
}

// The bus is not configured again between the jobs, so the second meets the memory the first one
// left. Equal sizes with different seeds make any leftover byte visible.
TEST_F(VirtualJobTest, SecondJobOverwritesTheFirst) {
  const std::vector<uint8_t> first = ImageBytes(700, 1);
  const std::vector<uint8_t> second = ImageBytes(700, 2);
  EXPECT_EQ(Run(first).labels, SuccessLabels(700));
  EXPECT_EQ(Run(second).labels, SuccessLabels(700));
  ExpectMemoryHolds(second);
  ExpectNoProtocolErrors();
}

}  // namespace
