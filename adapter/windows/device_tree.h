#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cfgmgr32.h>

#include <string>
#include <vector>

namespace adapter {

// The system's tree of device nodes, as far as the walks read it. The configuration manager
// serves it; tests stand in trees of their own, since some systems (wine) leave it bare.
class DeviceTree {
 public:
  virtual ~DeviceTree() = default;
  // False when the system tells no parent of `node`.
  virtual bool Parent(DEVINST node, DEVINST& parent) const = 0;
  // The node's device instance ID, e.g. USB\VID_1130&PID_0202\5&2A1B3C&0&2; empty when unknown.
  virtual std::string InstanceId(DEVINST node) const = 0;
  // A text property of the node (one of CM_DRP_*): the string of a REG_SZ, the strings of a
  // REG_MULTI_SZ; nothing when the node has no such property.
  virtual std::vector<std::string> TextProperty(DEVINST node, ULONG property) const = 0;
};

// The tree of the running system.
const DeviceTree& SystemDeviceTree();

}  // namespace adapter
