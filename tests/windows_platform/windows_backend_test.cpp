// Runs under wine (or Windows) with no adapter attached. wine lists HID devices of its own, so the
// walk has foreign interfaces to open, identify and close again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adapter/adapter_identity.h"
#include "adapter_discovery.h"
#include "hid_channel.h"
#include "quorlink.h"
#include "recording_platform.h"
#include "user_message.h"
#include "win32_hid_api.h"

namespace quorlink::testing {
namespace {

std::vector<std::string>& ShownMessages() {
  static std::vector<std::string> shown;
  return shown;
}

class WindowsDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllChannels();
    ShownMessages().clear();
    SetUserMessageSink([](const char* text) { ShownMessages().emplace_back(text); });
    platform().Forget();
  }
  void TearDown() override { SetUserMessageSink(nullptr); }

  static RecordingPlatform& platform() { return TheRecordingPlatform(); }
};

TEST_F(WindowsDiscoveryTest, DeviceIniWithoutAdapterWalksForeignDevicesAndKeepsNothing) {
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    platform().Forget();

    EXPECT_EQ(DeviceIni(), 0);
    EXPECT_TRUE(ShownMessages().empty());

    // The detail query gave paths (its record's size field is right for this pointer width),
    // and those paths open.
    ASSERT_FALSE(platform().listedPaths.empty()) << "no HID interface listed by the system";
    EXPECT_FALSE(platform().openedPaths.empty());
    for (const std::string& opened : platform().openedPaths) {
      EXPECT_NE(std::find(platform().listedPaths.begin(), platform().listedPaths.end(), opened),
                platform().listedPaths.end());
    }
    EXPECT_FALSE(platform().identities.empty());
    for (const auto& identity : platform().identities) {
      EXPECT_FALSE(identity.vendorId == adapter::kVendorId &&
                   identity.productId == adapter::kProductId)
          << "an adapter is attached; this test needs a system without one";
    }

    EXPECT_TRUE(platform().liveHandles.empty()) << "a foreign device was left open";
    EXPECT_TRUE(platform().livePreparsedData.empty());
    EXPECT_TRUE(platform().liveListings.empty()) << "the interface listing was not destroyed";
    for (const HidChannel* channel : {&DataChannel, &CommandChannel}) {
      EXPECT_FALSE(IsChannelOpen(*channel));
      EXPECT_EQ(channel->hNotify, nullptr);
      EXPECT_EQ(channel->bNotifyRegistered, 0);
    }
  }
}

TEST(WindowsHidPlatformTest, FailuresComeBackAsTheSeamsFailureValues) {
  WindowsHidPlatform system;
  EXPECT_EQ(system.Open("\\\\?\\hid#vid_1130&pid_0202#no-such-device", HidOpenOptions{}),
            kInvalidHidHandle);

  HidInterfaceSet set = system.OpenInterfaceSet();
  ASSERT_NE(set, nullptr);
  std::string path;
  EXPECT_FALSE(system.GetInterfacePath(set, 0, path)) << "path asked before the walk got there";
  ASSERT_TRUE(system.EnumerateInterface(set, 0));
  EXPECT_FALSE(system.GetInterfacePath(set, 1, path)) << "path of a member not enumerated";
  EXPECT_TRUE(system.GetInterfacePath(set, 0, path));
  EXPECT_FALSE(path.empty());
  EXPECT_FALSE(system.EnumerateInterface(set, 100000));
  system.DestroyInterfaceSet(set);
}

// The DLL that the front end loads: by name and by ordinal the same entry points, the three that
// every library has first, and nothing after the last. The test program sits next to it, as
// varnel-cli.exe does.
TEST(QuorlinkDllTest, ExportsItsFunctionsByNameAndOrdinal) {
  HMODULE library = LoadLibraryA("Quorlink.dll");
  ASSERT_NE(library, nullptr);
  const struct {
    const char* name;
    WORD ordinal;
  } exports[] = {{"DeviceIni", 1},      {"ReadBuffer", 2},    {"WriteBuffer", 3},
                 {"ListAdapterIds", 4}, {"DeviceIniById", 5}, {"DeviceIniFailure", 6}};
  for (const auto& entry : exports) {
    SCOPED_TRACE(entry.name);
    const FARPROC byName = GetProcAddress(library, entry.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, GetProcAddress(library, MAKEINTRESOURCEA(entry.ordinal)));
  }
  EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(7)), nullptr);

  using DeviceIniFunction = int(__cdecl*)();
  const auto deviceIni = reinterpret_cast<DeviceIniFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DeviceIni")));
  EXPECT_EQ(deviceIni(), 0) << "no adapter is attached";
  using ListAdapterIdsFunction = int(__cdecl*)(char*, int);
  const auto listAdapterIds = reinterpret_cast<ListAdapterIdsFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "ListAdapterIds")));
  char ids[16] = {'x'};
  EXPECT_EQ(listAdapterIds(ids, sizeof(ids)), 1) << "no adapter is attached";
  EXPECT_EQ(ids[0], '\0');
  EXPECT_TRUE(FreeLibrary(library));
}

// Every open of a collection is shared for reading and writing, so that a handle an earlier
// discovery (or another program) still holds never stands in the way; only an exclusive open
// refuses a second one. A plain file takes the share mode as a collection does.
TEST(WindowsOpen, SharedOpensOfOnePathAllSucceedAndAnExclusiveOneRefusesTheNext) {
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "shr", 0, path), 0u);
  WindowsHidPlatform platform;
  HidOpenOptions shared;
  HidOpenOptions exclusive;
  exclusive.exclusive = true;

  const HidHandle first = platform.Open(path, shared);
  const HidHandle second = platform.Open(path, shared);
  EXPECT_NE(first, kInvalidHidHandle);
  EXPECT_NE(second, kInvalidHidHandle);
  EXPECT_EQ(platform.Open(path, exclusive), kInvalidHidHandle);
  for (const HidHandle handle : {first, second}) {
    if (handle != kInvalidHidHandle) platform.Close(handle);
  }
  const HidHandle alone = platform.Open(path, exclusive);
  EXPECT_NE(alone, kInvalidHidHandle);
  EXPECT_EQ(platform.Open(path, shared), kInvalidHidHandle);
  if (alone != kInvalidHidHandle) platform.Close(alone);
  DeleteFileA(path);
}

}  // namespace
}  // namespace quorlink::testing
