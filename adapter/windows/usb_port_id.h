#pragma once

#include <string>
#include <string_view>

#include "adapter/windows/device_tree.h"

namespace adapter {

// The ID of a collection of which the system tells neither a parent nor an instance ID.
inline constexpr char kUnknownPortId[] = "unknown";

// The node that stands for a collection's device: the whole USB device it belongs to (its
// parent is one USB interface of it, or the device itself), else the collection's parent. False
// when the system tells no parent.
bool DeviceNodeOf(const DeviceTree& tree, DEVINST collection, DEVINST& device);

// The instance ID of that node: equal for the collections of one device. For a collection
// without a parent (wine gives none), its own instance ID without the interface and collection
// parts, which is equal for the collections of one device there too; empty when the system tells
// not even that.
std::string UsbDeviceOf(const DeviceTree& tree, DEVINST collection);

// A collection's instance ID without the interface ("&MI_01") and collection ("&COL02") parts of
// its device ID: HID\VID_1130&PID_0202&MI_01\0&0000&0&1 gives HID\VID_1130&PID_0202\0&0000&0&1.
std::string WithoutInterfaceParts(std::string_view instanceId);

// The same from an interface path, for a collection whose instance ID is not told either:
// \\?\hid#vid_1130&pid_0202&mi_01#0&0000&0&1#{...} gives hid\vid_1130&pid_0202\0&0000&0&1;
// empty when the path is not of that form.
std::string DeviceOfInterfacePath(std::string_view path);

// The adapter ID (port_id.h) of a collection, from its device node's location, in this order:
//  1. the first location path of the form PCIROOT(r)#PCI(ddff)...#USBROOT(u)#USB(p)...: the PCI
//     device and function of the host controller as lspci writes them, "-", then the ports from
//     the root hub down, joined by "." (PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1): 14.0-2.1);
//     a nonzero root or USB root is written "rootN." before its part;
//  2. the location information Port_#000p.Hub_#000h: "hub<h>-port<p>" (hub numbers follow the
//     order in which the system found the hubs; systems without location paths have only this);
//  3. the device node's instance ID (stable for a device without a serial number on one port);
//  4. without a parent, the collection's own instance ID without its interface and collection
//     parts (UsbDeviceOf), so that two adapters of unknown place never share an ID;
//  5. kUnknownPortId when the system tells not even that (the interface list then reads the
//     device from the collection's interface path: DeviceOfInterfacePath).
std::string PortIdOf(const DeviceTree& tree, DEVINST collection);

// Steps 1 and 2 on their own; empty when the text is not of that form.
std::string PortIdFromLocationPath(std::string_view path);
std::string PortIdFromLocationInformation(std::string_view information);

}  // namespace adapter
