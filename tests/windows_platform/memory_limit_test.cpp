// The largest image a job takes: half of what the process can hold.
#include <gtest/gtest.h>

#include <windows.h>

#include "os/image_source.h"
#include "os/windows/memory_limit_windows.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The other fields stay zero, so an expected value can rest only on these two totals.
MEMORYSTATUSEX Memory(uint64_t physical, uint64_t userAddressSpace) {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  memory.ullTotalPhys = physical;
  memory.ullTotalVirtual = userAddressSpace;
  return memory;
}

TEST(MemoryLimit, HalfOfTheComputersMemoryOrOfTheProcesssAddressSpace) {
  struct Case {
    const char* what;
    MEMORYSTATUSEX memory;
    int64_t half;
  };
  // The smaller total counts, then it is halved: 8 GiB of memory but 2 GiB of address space gives
  // 1 GiB, or 1 << 30. The second case writes int64_t{2} because 2 << 30 does not fit in an int.
  for (const Case& c : {
           Case{"32-bit program, 8 GiB computer", Memory(8 * kGiB, 2 * kGiB), 1 << 30},
           Case{"large-address-aware 32-bit program under WoW64", Memory(16 * kGiB, 4 * kGiB),
                int64_t{2} << 30},
           Case{"64-bit program, 1 GiB computer", Memory(kGiB, uint64_t{128} << 40), 1 << 29},
       }) {
    EXPECT_EQ(varnel::HalfOfMemory(c.memory), c.half) << c.what;
  }
}

TEST(MemoryLimit, TheImageLimitIsHalfOfWhatThisProcessCanHold) {
  MEMORYSTATUSEX memory = {};
  // GlobalMemoryStatusEx fails unless dwLength is set beforehand.
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  EXPECT_EQ(varnel::LargestImageToHold(), varnel::HalfOfMemory(memory));
  // As unsigned, a negative limit would turn huge and fail here.
  EXPECT_LE(static_cast<uint64_t>(varnel::LargestImageToHold()), memory.ullTotalVirtual / 2);
}

}  // namespace
