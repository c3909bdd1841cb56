#include "os/adapter_nodes.h"

namespace varnel {

// An interface path is no name an operator uses; the ID alone names the adapter here.
std::vector<std::string> AdapterNodesOf(const std::string&) {
  return {};
}

}  // namespace varnel
