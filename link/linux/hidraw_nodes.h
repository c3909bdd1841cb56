#pragma once

#include <string>
#include <vector>

namespace quorlink {

// Keeps the entries named hidraw<number> and orders them by number (hidraw2 before hidraw10),
// the order in which the kernel created them.
std::vector<std::string> HidrawNodesInOrder(std::vector<std::string> entryNames);

// The device paths of the present hidraw nodes, in that order: entries of `classDirectory`
// (/sys/class/hidraw) mapped into `deviceDirectory` (/dev).
std::vector<std::string> ListHidrawDevicePaths(const std::string& classDirectory,
                                               const std::string& deviceDirectory);

}  // namespace quorlink
