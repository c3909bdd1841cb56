/*
 * Loads and unloads the link library 50 times and compares the number of open descriptors with the
 * count taken before the first load. Each load runs 20 discoveries, one write and one read before
 * the library is closed.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using DeviceIniFunction = int (*)();
using WriteBufferFunction = int (*)(unsigned char*, int, int);
using ReadBufferFunction = unsigned char* (*)(unsigned char*, int, int);

// The count includes the entries . and .. and the descriptor opendir itself uses. These are the
// same in each call, so only differences between two counts mean anything.
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* directory = opendir("/proc/self/fd")) {
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
  }
  return count;
}

// The library keeps the two channels of the last discovery open while it is loaded, and nothing
// once it is unloaded, however many jobs ran.
TEST(LinkLibrary, KeepsDescriptorsFlatAcrossDiscoveriesAndClosesThemWhenUnloaded) {
  const int before = OpenDescriptorCount();
  for (int load = 0; load < 50; ++load) {
    void* library = dlopen(DEV_NULL_ADAPTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto deviceIni = reinterpret_cast<DeviceIniFunction>(dlsym(library, "DeviceIni"));
    const auto writeBuffer = reinterpret_cast<WriteBufferFunction>(dlsym(library, "WriteBuffer"));
    const auto readBuffer = reinterpret_cast<ReadBufferFunction>(dlsym(library, "ReadBuffer"));
    ASSERT_TRUE(deviceIni && writeBuffer && readBuffer);

    for (int job = 0; job < 20; ++job) ASSERT_EQ(deviceIni(), 1);
    // Starts as 0x42 so that a read which leaves the buffer untouched cannot pass for the expected
    // 0x3C.
    std::vector<unsigned char> packet(64, 0x42);
    EXPECT_EQ(writeBuffer(packet.data(), 64, 0), 1);
    EXPECT_EQ(readBuffer(packet.data(), 64, 0), packet.data());
    EXPECT_EQ(packet, std::vector<unsigned char>(64, 0x3C));
    EXPECT_EQ(OpenDescriptorCount(), before + 2);

    ASSERT_EQ(dlclose(library), 0);
    // RTLD_NOLOAD loads nothing and gives a handle only for a library still resident, so null
    // shows that dlclose really removed it.
    ASSERT_EQ(dlopen(DEV_NULL_ADAPTER_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded";
    ASSERT_EQ(OpenDescriptorCount(), before) << "after unload " << load;
  }
}

}  // namespace
