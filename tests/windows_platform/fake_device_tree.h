#pragma once

#include <map>
#include <string>
#include <vector>

#include "adapter/windows/device_tree.h"

namespace adapter::testing {

// A device tree written out by a test: each node with its parent, instance ID and text
// properties. A node missing from `nodes`, or one without parent (0), has none.
class FakeDeviceTree final : public DeviceTree {
 public:
  struct Node {
    DEVINST parent = 0;
    std::string instanceId;
    std::map<ULONG, std::vector<std::string>> properties;
  };
  std::map<DEVINST, Node> nodes;

  bool Parent(DEVINST node, DEVINST& parent) const override {
    const auto found = nodes.find(node);
    if (found == nodes.end() || found->second.parent == 0) return false;
    parent = found->second.parent;
    return true;
  }
  std::string InstanceId(DEVINST node) const override {
    const auto found = nodes.find(node);
    return found == nodes.end() ? std::string() : found->second.instanceId;
  }
  std::vector<std::string> TextProperty(DEVINST node, ULONG property) const override {
    const auto found = nodes.find(node);
    if (found == nodes.end()) return {};
    const auto value = found->second.properties.find(property);
    return value == found->second.properties.end() ? std::vector<std::string>() : value->second;
  }
};

}  // namespace adapter::testing
