#pragma once

#include <string>
#include <vector>

// The device nodes through which the system shows an adapter. One file per platform implements
// it: linux/adapter_nodes_linux.cpp (its hidraw nodes) and windows/adapter_nodes_windows.cpp (none
// shown).
namespace varnel {

// The nodes of the attached adapter with this ID, in the system's order; nothing when the
// system shows none or no such adapter is attached.
std::vector<std::string> AdapterNodesOf(const std::string& adapterId);

}  // namespace varnel
