#include <gtest/gtest.h>

#include <filesystem>

#include "virtual_job.h"

namespace {

size_t OpenFileDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// Each job loads and releases the link library six times and opens both collections six times;
// none of it may accumulate.
TEST_F(VirtualJobTest, ThousandJobsKeepFileDescriptorsAndHandlesFlat) {
  const std::vector<uint8_t> image = ImageBytes(100);
  ASSERT_EQ(Run(image).LastLabel(), "Verify Successfully!");
  const size_t descriptors = OpenFileDescriptors();

  for (int job = 0; job < 1000; ++job) {
    const Result result = Run(image);
    ASSERT_EQ(result.LastLabel(), "Verify Successfully!") << "job " << job;
  }
  EXPECT_EQ(OpenFileDescriptors(), descriptors);
  ExpectNothingHeld();
  EXPECT_EQ(Adapter().Resets(), 6u * 1001);
  ExpectMemoryHolds(image);
  ExpectNoProtocolErrors();
}

}  // namespace
