#include "adapter/linux/hidraw_nodes.h"

#include "adapter/adapter_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "temp_folder.h"

namespace adapter {
namespace {

using ::testing::ElementsAre;

TEST(HidrawNodes, AreOrderedByTheirNumberAndOtherEntriesAreLeftOut) {
  EXPECT_THAT(HidrawNodesInOrder({"hidraw10", "hidraw2", ".", "..", "hidraw", "hidrawx", "hidraw1",
                                  "hidraw3a", "mouse0", "hidraw0", "hidraw21"}),
              ElementsAre("hidraw0", "hidraw1", "hidraw2", "hidraw10", "hidraw21"));
}

// A sysfs tree in a temporary folder: class/hidraw/hidrawN/device links to a HID device folder
// whose uevent holds HID_ID, below the USB interface and device folders it belongs to.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(ClassFolder()); }

  std::string ClassFolder() const { return (root_ / "class" / "hidraw").string(); }
  std::string Devices() const { return (root_ / "devices").string(); }

  static void WriteUevent(const std::filesystem::path& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "uevent") << text;
  }

  // A node of a HID device at `hidDevice` (relative to devices/) with the given HID_ID.
  void AddNode(const std::string& node, const std::string& hidDevice, const std::string& hidId,
               const std::string& phys = "") {
    const auto device = root_ / "devices" / hidDevice;
    WriteUevent(device,
                "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=x\nHID_PHYS=" + phys + "\n");
    std::filesystem::create_directories(root_ / "class" / "hidraw" / node);
    std::filesystem::create_directory_symlink(device, root_ / "class" / "hidraw" / node / "device");
  }

  // A USB device with one interface folder per entry of `interfaces`.
  void AddUsbDevice(const std::string& name, std::initializer_list<std::string> interfaces) {
    WriteUevent(root_ / "devices" / name, "DEVTYPE=usb_device\nPRODUCT=1130/202/100\n");
    for (const std::string& interface : interfaces) {
      WriteUevent(root_ / "devices" / name / interface, "DEVTYPE=usb_interface\n");
    }
  }

  TempFolder folder_;
  const std::filesystem::path root_ = folder_.Path();
};

TEST_F(FakeSysfs, ListsOnlyTheNodesOfTheWantedDeviceInNodeOrderWithTheirUsbDeviceAndPort) {
  AddUsbDevice("usb1/1-1", {"1-1:1.0", "1-1:1.1"});
  AddUsbDevice("usb1/1-1/1-1.2", {"1-1.2:1.0", "1-1.2:1.1"});
  AddUsbDevice("usb1/1-3", {"1-3:1.0"});
  AddNode("hidraw10", "usb1/1-1/1-1:1.1/0003:1130:0202.000B", "0003:00001130:00000202");
  AddNode("hidraw2", "usb1/1-1/1-1:1.0/0003:1130:0202.000A", "0003:00001130:00000202");
  AddNode("hidraw3", "usb1/1-1/1-1.2/1-1.2:1.0/0003:1130:0202.000C", "0003:00001130:00000202");
  AddNode("hidraw4", "usb1/1-3/1-3:1.0/0003:046D:C077.0001", "0003:0000046D:0000C077");
  AddNode("hidraw5", "usb1/1-1/1-1.2/1-1.2:1.1/0003:1130:0203.000D", "0003:00001130:00000203");
  AddNode("hidraw6", "usb1/1-1/1-1.2/1-1.2:1.1/0003:1131:0202.000E", "0003:00001131:00000202");
  // Not on USB (uhid): the folder it hangs from and its physical path stand for the device.
  AddNode("hidraw7", "virtual/misc/uhid/0003:1130:0202.000F", "0003:00001130:00000202",
          "uhid 7:a/input1");
  AddNode("hidraw11", "virtual/misc/uhid/0003:1130:0202.0011", "0003:00001130:00000202");
  AddNode("hidraw8", "virtual/misc/uhid/0003:1130:0202.0010", "garbage");
  std::filesystem::create_directories(root_ / "class" / "hidraw" / "hidraw9");  // no device link

  const std::vector<HidrawNode> nodes =
      ListHidrawNodesOf(ClassFolder(), "/dev", kVendorId, kProductId);

  std::vector<std::tuple<std::string, std::string, std::string>> found;
  for (const HidrawNode& node : nodes)
    found.emplace_back(node.devicePath, node.usbDevice, node.portId);
  // A hub's port below the root hub's shows in the port path (1-1.2); a uhid device's ID is its
  // parent folder's name and its physical path, in the characters an ID may have.
  EXPECT_THAT(found,
              ElementsAre(std::tuple("/dev/hidraw2", Devices() + "/usb1/1-1", "1-1"),
                          std::tuple("/dev/hidraw3", Devices() + "/usb1/1-1/1-1.2", "1-1.2"),
                          std::tuple("/dev/hidraw7", Devices() + "/virtual/misc/uhid uhid 7:a",
                                     "uhid-uhid_7_a"),
                          std::tuple("/dev/hidraw10", Devices() + "/usb1/1-1", "1-1"),
                          std::tuple("/dev/hidraw11", Devices() + "/virtual/misc/uhid", "uhid")));
}

TEST_F(FakeSysfs, AMissingClassFolderListsNothing) {
  EXPECT_THAT(ListHidrawNodesOf(root_.string() + "/missing", "/dev", kVendorId, kProductId),
              ::testing::IsEmpty());
}

}  // namespace
}  // namespace adapter
