/*
 * Picks one adapter's device nodes out of the hidraw nodes listed for its vendor and product id,
 * by equal port id; no match gives an empty list.
 */
#include "os/adapter_nodes.h"

#include "adapter/adapter_identity.h"
#include "adapter/linux/hidraw_nodes.h"

namespace varnel {

std::vector<std::string> AdapterNodesOf(const std::string& adapterId) {
  std::vector<std::string> nodes;
  for (const adapter::HidrawNode& node : adapter::ListHidrawNodesOf(
           "/sys/class/hidraw", "/dev", adapter::kVendorId, adapter::kProductId)) {
    if (node.portId == adapterId) nodes.push_back(node.devicePath);
  }
  return nodes;
}

}  // namespace varnel
