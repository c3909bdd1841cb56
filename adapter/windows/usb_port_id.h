#pragma once

#include <string>
#include <string_view>

#include "adapter/windows/device_tree.h"

namespace adapter {

// The ID of an adapter whose place the system does not tell (wine gives every collection an
// empty parent): all such collections count as one adapter.
inline constexpr char kUnknownPortId[] = "unknown";

// The node that stands for a collection's device: the whole USB device it belongs to (its
// parent is one USB interface of it, or the device itself), else the collection's parent. False
// when the system tells no parent.
bool DeviceNodeOf(const DeviceTree& tree, DEVINST collection, DEVINST& device);

// The instance ID of that node: equal for the collections of one device; empty without a parent.
std::string UsbDeviceOf(const DeviceTree& tree, DEVINST collection);

// The adapter ID (port_id.h) of a collection, from its device node's location, in this order:
//  1. the first location path of the form PCIROOT(r)#PCI(ddff)...#USBROOT(u)#USB(p)...: the PCI
//     device and function of the host controller as lspci writes them, "-", then the ports from
//     the root hub down, joined by "." (PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1): 14.0-2.1);
//     a nonzero root or USB root is written "rootN." before its part;
//  2. the location information Port_#000p.Hub_#000h: "hub<h>-port<p>" (hub numbers follow the
//     order in which the system found the hubs; systems without location paths have only this);
//  3. the device node's instance ID (stable for a device without a serial number on one port);
//  4. kUnknownPortId when the system tells no parent.
std::string PortIdOf(const DeviceTree& tree, DEVINST collection);

// Steps 1 and 2 on their own; empty when the text is not of that form.
std::string PortIdFromLocationPath(std::string_view path);
std::string PortIdFromLocationInformation(std::string_view information);

}  // namespace adapter
