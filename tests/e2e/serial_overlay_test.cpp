/*
 * Runs whole jobs on the virtual adapter with a serial number laid over the image, and checks that
 * the chip ends up holding both. The expected memory is built here byte by byte, apart from the
 * job's own code, and then compared with the chip's memory, the labels and the job report. The
 * later tests cover where the number's address counts from, whether the loaded image stays
 * unchanged, a faulty cell under the number, and a place too high to program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/image_format.h"
#include "job/serial_overlay.h"
#include "report/loaded_image.h"
#include "virtual_job.h"

namespace {

using varnel::SerialOverlay;

// The image as the chip must hold it: the image, FF up to the place, the number over both.
std::vector<uint8_t> WithNumber(std::vector<uint8_t> image, const SerialOverlay& serial) {
  // One past the number's last byte. A number inside the image leaves the size alone; six bytes at
  // 98 on a 100-byte image give 104, so the image grows by four.
  const size_t end = serial.address + serial.bytes.size();
  if (image.size() < end) image.resize(end, 0xFF);
  std::copy(serial.bytes.begin(), serial.bytes.end(),
            image.begin() + static_cast<std::ptrdiff_t>(serial.address));
  return image;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct OverlayCase {
  const char* name;
  size_t imageSize;
  SerialOverlay serial;
};

// The number 1005 as each format spells it, in the sizes a bench uses, laid inside the image,
// across a packet boundary, straddling the image's end, right at the end and beyond it.
const OverlayCase kOverlayCases[] = {
    {"le4_inside", 100, {10, {0xED, 0x03, 0x00, 0x00}}},
    {"be2_across_packets", 200, {63, {0x03, 0xED}}},
    {"dec6_straddling_the_end", 100, {98, {'0', '0', '1', '0', '0', '5'}}},
    {"hex4_at_the_end", 100, {100, {'0', '3', 'E', 'D'}}},
    {"le1_beyond_the_end", 100, {333, {0x7B}}},
    {"be16_beyond_the_end", 64, {4096, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xED}}},
    {"dec3_in_an_empty_image", 0, {5, {'0', '4', '2'}}},
};

class SerialOverlayJob : public VirtualJobTest,
                         public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(SerialOverlayJob, TheChipHoldsTheImageWithItsNumberAndVerifiesIt) {
  const OverlayCase& c = GetParam();
  const std::vector<uint8_t> image = ImageBytes(c.imageSize, 7);
  const std::vector<uint8_t> expected = WithNumber(image, c.serial);
  const Result result = Run(image, "image.bin", &c.serial);

  // The total shown follows the grown size, not the file's: one byte at 333 makes 334 bytes,
  // rounded up to whole words as 336, shown as 000150.
  EXPECT_EQ(result.labels, SuccessLabels(expected.size()));
  EXPECT_EQ(result.report.verify.imageBytes, static_cast<int64_t>(expected.size()));
  ExpectMemoryHolds(expected);
  ExpectNoProtocolErrors();
}

INSTANTIATE_TEST_SUITE_P(Places, SerialOverlayJob, ::testing::ValuesIn(kOverlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualJobTest, SerialPlaceOfAnObjectFileCountsInTheImageAsSent) {
  const std::vector<uint8_t> file = ImageBytes(256 + 100, 9);
  const std::vector<uint8_t> image(file.begin() + 256, file.end());
  const SerialOverlay serial{10, {0xAA, 0xBB}};
  // The first 256 bytes of this file are not sent, so address 10 is the file's byte 266.
  EXPECT_EQ(Run(file, "board.obj", &serial).labels, SuccessLabels(100));
  ExpectMemoryHolds(WithNumber(image, serial));
}

TEST_F(VirtualJobTest, SerialInTheGapOfAnIntelHexImageLeavesTheImageUntouched) {
  // Data at 0x00..0x03 and 0x20..0x23; the gap between is FF in the image.
  const std::string hex =
      ":0400000001020304F2\n"
      ":0400200005060708C2\n"
      ":00000001FF\n";
  const std::string file = folder_.Write("board.hex", std::vector<uint8_t>(hex.begin(), hex.end()));
  varnel::LoadedImage loaded = varnel::LoadImage(file, varnel::ImageFormat::kIntelHex);
  const std::vector<uint8_t> before = loaded.image.Bytes();
  ASSERT_EQ(before.size(), 0x24u);
  const SerialOverlay serial{0x10, {'1', '0', '0', '5'}};

  RecordingView view;
  // Calls RunJob itself, since Run would load its own image and leave none here to compare
  // afterwards.
  varnel::RunJob(frontEnd_, view, loaded.image, &serial);
  EXPECT_EQ(view.labels, SuccessLabels(0x24));
  ExpectMemoryHolds(WithNumber(before, serial));
  // One loaded image serves every chip: the number never lands in it.
  EXPECT_EQ(loaded.image.Bytes(), before);
  EXPECT_EQ(loaded.image.Position(), 0);
}

TEST_F(VirtualJobTest, ACellOfTheSerialThatDoesNotHoldIsAVerifyFailure) {
  // The second serial byte lies at 201: 0x20 with bit 0x01 flipped reads back as 0x21.
  ConfigureAdapter([](sim::AdapterSetup& a) { a.faults.flippedCells = {{201, 0x01}}; });
  const SerialOverlay serial{200, {0x10, 0x20}};
  const Result result = Run(ImageBytes(100), "image.bin", &serial);

  EXPECT_EQ(result.LastLabel(), "Verify false! 1");
  ASSERT_TRUE(result.report.verify.firstMismatch);
  EXPECT_EQ(result.report.verify.firstMismatch->address, 201);
  EXPECT_EQ(result.report.verify.firstMismatch->sent, 0x20);
  EXPECT_EQ(result.report.verify.firstMismatch->readBack, 0x21);
}

TEST_F(VirtualJobTest, SerialPlaceBeyondTheLargestJobSendsNothing) {
  // Two bytes from one below the limit end one past it; starting one lower, they end exactly on it
  // and are accepted.
  const SerialOverlay serial{static_cast<uint64_t>(varnel::LargestImage()) - 1, {1, 2}};
  ASSERT_TRUE(varnel::SerialPlaceProblem(serial));
  EXPECT_FALSE(varnel::SerialPlaceProblem({serial.address - 1, serial.bytes}));
  // Address plus length wraps to 0 here, so a check on the plain sum would let it through.
  EXPECT_TRUE(varnel::SerialPlaceProblem({~uint64_t{0}, {1}}));
  EXPECT_ANY_THROW(Run(ImageBytes(100), "image.bin", &serial));
  // The refusal must come before the adapter is touched, hence no command and no reset.
  EXPECT_TRUE(Adapter().Commands().empty());
  EXPECT_EQ(Adapter().Resets(), 0u);
}

}  // namespace
