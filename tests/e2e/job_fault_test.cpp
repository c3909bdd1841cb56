#include <gtest/gtest.h>

#include "virtual_job.h"

namespace {

using ProgramResult = varnel::JobReport::ProgramResult;

// A 4096-byte image goes out in 64 image packets. With 65-byte reports every packet write is two
// output reports (header, data), every packet read two reports (header, feature read) and every
// DeviceIni one (the reset). Counted from the start of the job:
//   lead-in 1..3, preparation 4..10, program reset 11, program header 12..13,
//   image packet k at 12 + 2k .. 13 + 2k (k = 1..64), closing check 142,
//   verify reset 143, read command 144..145, packet read k at 144 + 2k .. 145 + 2k.
constexpr size_t kImageSize = 4096;
constexpr uint64_t kReportsBeforeImagePacket14Data = 40;  // 13 image packets stored
constexpr uint64_t kReportsBeforeReadPacket11 = 165;      // 10 packets read back

std::vector<uint8_t> Image() {
  return ImageBytes(kImageSize, 5);
}

struct FaultCase {
  const char* name;
  std::function<void(sim::AdapterSetup&, sim::VirtualBusSetup&)> arrange;
  std::vector<std::string> labels;
  ProgramResult program;
  // What the target holds afterwards, given the image.
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> memory;
  // A message of the link library that must have been shown, if any.
  const char* message = nullptr;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

std::vector<std::string> VerifyLabels(const char* result) {
  return {"Program...", "Program OK!", "Verify...", "001000", result};
}

std::vector<uint8_t> Unchanged(std::vector<uint8_t> image) {
  return image;
}

std::string CountDiffering(size_t from, size_t to) {
  const std::vector<uint8_t> image = Image();
  return std::to_string(
      std::count_if(image.begin() + from, image.begin() + to, [](uint8_t b) { return b != 0xFF; }));
}

const FaultCase kFaults[] = {
    {"flipped memory cell",
     [](auto& a, auto&) {
       a.faults.flippedCells = {{100, 0x10}};
     },
     {"Program...", "Program OK!", "Verify...", "1", "001000", "Verify false! 1"},
     ProgramResult::kOk,
     [](auto image) {
       image[100] ^= 0x10;
       return image;
     }},
    {"stuck memory cell",
     [](auto& a, auto&) {
       a.faults.stuckCells = {{4095, static_cast<uint8_t>(~Image()[4095])}};
     },
     {"Program...", "Program OK!", "Verify...", "1", "001000", "Verify false! 1"},
     ProgramResult::kOk,
     [](auto image) {
       image[4095] = static_cast<uint8_t>(~image[4095]);
       return image;
     }},
    {"image packet taken in but not stored",
     [](auto& a, auto&) { a.faults.unstoredImagePacket = 3; },
     {"Verify false! " + CountDiffering(128, 192)},
     ProgramResult::kOk,
     [](auto image) {
       std::fill(image.begin() + 128, image.begin() + 192, 0xFF);
       return image;
     }},
    {"feature read answered short", [](auto& a, auto&) { a.faults.shortRead = 2; },
     VerifyLabels("Verify false! 4032"), ProgramResult::kOk, Unchanged, "Read device failed!"},
    {"first read refused", [](auto& a, auto&) { a.faults.refusedRead = 1; },
     VerifyLabels("Verify false! 4096"), ProgramResult::kOk, Unchanged, "Read device failed!"},
    {"one write refused, then sent again", [](auto& a, auto&) { a.faults.refusedWrite = 20; },
     VerifyLabels("Verify Successfully!"), ProgramResult::kOk, Unchanged, "Write device failed."},
    {"closing check: reset refused",
     [](auto& a, auto&) { a.faults.refusedReset = 4; },
     {"Program...", "Program fail!", "Verify...", "001000", "Verify Successfully!"},
     ProgramResult::kFail,
     Unchanged,
     "Reset device failed."},
    {"closing check: adapter not found",
     [](auto&, auto& bus) { bus.failedDiscoveries = {4}; },
     {"Program...", "Program fail!", "Verify...", "001000", "Verify Successfully!"},
     ProgramResult::kFail,
     Unchanged},
    {"adapter drops off during the program pass",
     [](auto& a, auto&) { a.faults.dropOffAfterReports = kReportsBeforeImagePacket14Data; },
     {"Program...", "Program fail!"},
     ProgramResult::kFail,
     [](auto image) {
       std::fill(image.begin() + 13 * 64, image.end(), 0xFF);
       return image;
     },
     "Write device failed."},
    {"adapter drops off during the verify pass",
     [](auto& a, auto&) { a.faults.dropOffAfterReports = kReportsBeforeReadPacket11; },
     VerifyLabels("Verify false! 3456"), ProgramResult::kOk, Unchanged, "Read device failed!"},
};

class JobFault : public VirtualJobTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(JobFault, EndsWithTheTruthInLabelAndTarget) {
  const FaultCase& fault = GetParam();
  sim::VirtualBusSetup setup;
  fault.arrange(setup.adapters.front(), setup);
  Bus().Configure(setup);
  const std::vector<uint8_t> image = Image();

  testing::internal::CaptureStderr();
  const Result result = Run(image);
  const std::string messages = testing::internal::GetCapturedStderr();

  const std::vector<std::string>& expected = fault.labels;
  ASSERT_GE(result.labels.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.rbegin(), expected.rend(), result.labels.rbegin()))
      << "last label: " << result.LastLabel();
  EXPECT_EQ(result.report.program, fault.program);
  const std::vector<uint8_t> memory = fault.memory(image);
  ExpectMemoryHolds(memory);
  if (fault.message != nullptr) {
    EXPECT_NE(messages.find(fault.message), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, JobFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST_F(VirtualJobTest, NoAdapterAttachedLeavesEverythingAsItWas) {
  ConfigureAdapter([](sim::AdapterSetup& adapter) { adapter.pluggedIn = false; });
  testing::internal::CaptureStderr();
  const Result result = Run(Image());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(result.labels.empty());
  EXPECT_EQ(result.report.linkOpenings, 0);
  EXPECT_TRUE(Adapter().Commands().empty());
  ExpectMemoryHolds({});
}

// A DeviceIni that fails keeps its load for the rest of the job; once the job is over nothing of
// the link stays: no collection open (and so locked) while the program is idle, whichever step's
// opening failed and whether it had opened both collections (a refused reset) or none.
TEST_F(VirtualJobTest, NoCollectionStaysOpenAfterAJobWhoseLinkCouldNotBeOpened) {
  const struct {
    const char* name;
    std::function<void(sim::AdapterSetup&, sim::VirtualBusSetup&)> arrange;
  } cases[] = {
      {"lead-in: reset refused", [](auto& a, auto&) { a.faults.refusedReset = 1; }},
      {"program step: reset refused", [](auto& a, auto&) { a.faults.refusedReset = 3; }},
      {"closing check: reset refused", [](auto& a, auto&) { a.faults.refusedReset = 4; }},
      {"finish step: listing refused", [](auto&, auto& bus) { bus.failedDiscoveries = {6}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::VirtualBusSetup setup;
    c.arrange(setup.adapters.front(), setup);
    Bus().Configure(setup);
    testing::internal::CaptureStderr();
    const Result result = Run(Image());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(result.report.outcome(), varnel::JobReport::Outcome::kSuccess);
    EXPECT_EQ(frontEnd_.LinkModule.loadsKept, 0);
  }
}

// An adapter that comes back after dropping off is programmed by the next job as if nothing
// had happened: nothing of the broken job lingers in the link library or the front end.
TEST_F(VirtualJobTest, NextJobAfterADropOffSucceeds) {
  ConfigureAdapter([](sim::AdapterSetup& adapter) {
    adapter.faults.dropOffAfterReports = kReportsBeforeImagePacket14Data;
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(Image()).LastLabel(), "Program fail!");
  testing::internal::GetCapturedStderr();

  Adapter().PlugIn();
  Adapter().Log().Clear();
  EXPECT_EQ(Run(Image()).labels, SuccessLabels(kImageSize));
  ExpectMemoryHolds(Image());
  ExpectNoProtocolErrors();
}

}  // namespace
