// The adapter's ID on Windows over a device tree of the test's own: wine gives every collection
// an empty parent, so the system's tree cannot show where a device is plugged in, yet two
// adapters must never share an ID.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adapter/port_id.h"
#include "adapter/windows/usb_port_id.h"
#include "fake_device_tree.h"

namespace adapter::testing {
namespace {

constexpr DEVINST kControllerHub = 10;
constexpr DEVINST kAdapter = 20;
constexpr DEVINST kDataInterface = 21;
constexpr DEVINST kDataCollection = 22;
constexpr DEVINST kCommandInterface = 23;
constexpr DEVINST kCommandCollection = 24;
constexpr DEVINST kOtherAdapter = 30;
constexpr DEVINST kOtherInterface = 31;
constexpr DEVINST kOtherCollection = 32;

// Two adapters as Windows builds them: the composite USB device, one HID device per USB
// interface ("&MI_"), one collection below each.
FakeDeviceTree TwoAdapters() {
  FakeDeviceTree tree;
  tree.nodes[kControllerHub] = {0, "USB\\ROOT_HUB30\\4&1A2B3C4D&0&0", {}};
  tree.nodes[kAdapter] = {kControllerHub,
                          "USB\\VID_1130&PID_0202\\5&2A1B3C&0&2",
                          {{CM_DRP_LOCATION_PATHS,
                            {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS02)",
                             "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)"}},
                           {CM_DRP_LOCATION_INFORMATION, {"Port_#0001.Hub_#0004"}}}};
  tree.nodes[kDataInterface] = {kAdapter, "USB\\VID_1130&PID_0202&MI_00\\6&1F&0&0000", {}};
  tree.nodes[kDataCollection] = {kDataInterface, "HID\\VID_1130&PID_0202&MI_00\\7&AA&0&0000", {}};
  tree.nodes[kCommandInterface] = {kAdapter, "USB\\VID_1130&PID_0202&MI_01\\6&1F&0&0001", {}};
  tree.nodes[kCommandCollection] = {
      kCommandInterface, "HID\\VID_1130&PID_0202&MI_01\\7&BB&0&0000", {}};
  tree.nodes[kOtherAdapter] = {
      kControllerHub,
      "USB\\VID_1130&PID_0202\\5&2A1B3C&0&3",
      {{CM_DRP_LOCATION_PATHS, {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)"}}}};
  tree.nodes[kOtherInterface] = {kOtherAdapter, "USB\\VID_1130&PID_0202&MI_00\\6&2F&0&0000", {}};
  tree.nodes[kOtherCollection] = {kOtherInterface, "HID\\VID_1130&PID_0202&MI_00\\7&CC&0&0000", {}};
  return tree;
}

TEST(UsbPortId, BothCollectionsOfAnAdapterShareTheLocationOfTheirUsbDevice) {
  const FakeDeviceTree tree = TwoAdapters();
  EXPECT_EQ(PortIdOf(tree, kDataCollection), "14.0-2.1");
  EXPECT_EQ(PortIdOf(tree, kCommandCollection), "14.0-2.1");
  EXPECT_EQ(PortIdOf(tree, kOtherCollection), "14.0-2.3");
  EXPECT_EQ(UsbDeviceOf(tree, kDataCollection), "USB\\VID_1130&PID_0202\\5&2A1B3C&0&2");
  EXPECT_EQ(UsbDeviceOf(tree, kCommandCollection), UsbDeviceOf(tree, kDataCollection));
  EXPECT_NE(UsbDeviceOf(tree, kOtherCollection), UsbDeviceOf(tree, kDataCollection));
}

TEST(UsbPortId, WhatTheSystemDoesNotTellFallsBackInOrder) {
  FakeDeviceTree tree = TwoAdapters();
  auto& properties = tree.nodes[kAdapter].properties;

  // Only the ACPI form of the location path (no PCI route): the hub and port.
  properties[CM_DRP_LOCATION_PATHS] = {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS02)"};
  EXPECT_EQ(PortIdOf(tree, kDataCollection), "hub4-port1");

  // No location at all: the device's instance ID, spelt as an ID.
  properties.clear();
  EXPECT_EQ(PortIdOf(tree, kDataCollection), "USB_VID_1130_PID_0202_5_2A1B3C_0_2");

  // A collection that hangs from no USB device: its parent stands in.
  tree.nodes[kDataInterface].parent = 0;
  tree.nodes[kDataInterface].instanceId = "ROOT\\HIDBUS\\0000";
  EXPECT_EQ(PortIdOf(tree, kDataCollection), "ROOT_HIDBUS_0000");
  EXPECT_EQ(UsbDeviceOf(tree, kDataCollection), "ROOT\\HIDBUS\\0000");

  // No parent at all: the collection's own instance ID, without its interface part.
  tree.nodes[kDataCollection].parent = 0;
  EXPECT_EQ(PortIdOf(tree, kDataCollection), "HID_VID_1130_PID_0202_7_AA_0_0000");
  EXPECT_EQ(UsbDeviceOf(tree, kDataCollection), "HID\\VID_1130&PID_0202\\7&AA&0&0000");

  // Nothing told at all.
  EXPECT_EQ(PortIdOf(tree, 999), kUnknownPortId);
  EXPECT_EQ(UsbDeviceOf(tree, 999), "");
}

// Two adapters as wine lists them: no collection has a parent or a location, and the instance
// IDs tell the interfaces of one device apart by "&MI_", the devices by their last number.
TEST(UsbPortId, AdaptersOfUnknownPlaceNeverShareAnId) {
  FakeDeviceTree tree;
  tree.nodes[0] = {0, "HID\\VID_1130&PID_0202&MI_00\\0&0000&0&0", {}};
  tree.nodes[1] = {0, "HID\\VID_1130&PID_0202&MI_00\\0&0000&0&1", {}};
  tree.nodes[2] = {0, "HID\\VID_1130&PID_0202&MI_01\\0&0000&0&0", {}};
  tree.nodes[3] = {0, "HID\\VID_1130&PID_0202&MI_01\\0&0000&0&1", {}};
  // The tenth adapter sorts after the second.
  tree.nodes[4] = {0, "HID\\VID_1130&PID_0202&MI_00\\0&0000&0&10", {}};

  const std::string first = PortIdOf(tree, 0);
  const std::string second = PortIdOf(tree, 1);
  EXPECT_EQ(first, "HID_VID_1130_PID_0202_0_0000_0_0");
  EXPECT_EQ(second, "HID_VID_1130_PID_0202_0_0000_0_1");
  EXPECT_EQ(PortIdOf(tree, 2), first);
  EXPECT_EQ(PortIdOf(tree, 3), second);
  EXPECT_TRUE(PortIdLess(first, second));
  EXPECT_TRUE(PortIdLess(second, PortIdOf(tree, 4)));
  // Discovery pairs a data collection with the command collection of the same device.
  EXPECT_EQ(UsbDeviceOf(tree, 0), UsbDeviceOf(tree, 2));
  EXPECT_EQ(UsbDeviceOf(tree, 1), UsbDeviceOf(tree, 3));
  EXPECT_NE(UsbDeviceOf(tree, 0), UsbDeviceOf(tree, 1));
}

TEST(UsbPortId, TheDeviceOfAnInstanceIdOrInterfacePath) {
  const std::pair<const char*, const char*> instanceIds[] = {
      {"HID\\VID_1130&PID_0202&MI_01\\0&0000&0&1", "HID\\VID_1130&PID_0202\\0&0000&0&1"},
      {"HID\\VID_1130&PID_0202&MI_00&COL02\\7&AA&0&0001", "HID\\VID_1130&PID_0202\\7&AA&0&0001"},
      {"HID\\vid_1130&pid_0202&mi_0a&col02\\1", "HID\\vid_1130&pid_0202\\1"},
      // Only whole parts of the device ID: "MIDI" and a product named "COLA" stay.
      {"HID\\MIDI&COLA&MI_\\1", "HID\\MIDI&COLA&MI_\\1"},
      {"ROOT\\HIDBUS\\0000", "ROOT\\HIDBUS\\0000"},
      {"no separators", "no separators"},
  };
  for (const auto& [instanceId, device] : instanceIds) {
    SCOPED_TRACE(instanceId);
    EXPECT_EQ(WithoutInterfaceParts(instanceId), device);
  }
  const std::pair<const char*, const char*> paths[] = {
      {"\\\\?\\hid#vid_1130&pid_0202&mi_01#0&0000&0&1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
       "hid\\vid_1130&pid_0202\\0&0000&0&1"},
      {"\\\\?\\hid#vid_1130&pid_0202#0&0000&0&1", ""},
      {"\\\\?\\hid##0&0000&0&1#{4d1e55b2-f16f-11cf-88cb-001111000030}", ""},
      {"hid#vid_1130&pid_0202&mi_01#0&0000&0&1#{4d1e55b2-f16f-11cf-88cb-001111000030}", ""},
  };
  for (const auto& [path, device] : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DeviceOfInterfacePath(path), device);
  }
}

TEST(UsbPortId, LocationPathsAndLocationInformation) {
  const std::pair<const char*, const char*> paths[] = {
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)", "14.0-2"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)#USB(4)", "14.0-2.1.4"},
      {"PCIROOT(0)#PCI(1C04)#PCI(0000)#USBROOT(0)#USB(10)", "1c.4/00.0-10"},
      {"PCIROOT(1)#PCI(0300)#USBROOT(1)#USB(4)", "root1.03.0-root1.4"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USBMI(1)", ""},
      {"PCIROOT(0)#PCI(14)#USBROOT(0)#USB(2)", ""},
      {"PCIROOT(0)#USBROOT(0)#USB(2)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#", ""},
      {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS02)", ""},
      {"", ""},
  };
  for (const auto& [path, id] : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PortIdFromLocationPath(path), id);
  }
  EXPECT_EQ(PortIdFromLocationInformation("Port_#0002.Hub_#0003"), "hub3-port2");
  EXPECT_EQ(PortIdFromLocationInformation("Port_#0002"), "");
  EXPECT_EQ(PortIdFromLocationInformation("USB Composite Device"), "");
}

}  // namespace
}  // namespace adapter::testing
