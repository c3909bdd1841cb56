/*
 * Finds the hidraw nodes of one vendor and product by reading sysfs. ListHidrawNodesOf filters and
 * sorts the names in the class directory, resolves each node's device link to the real HID folder,
 * compares the IDs in its uevent file and has PlaceNode fill in the rest. PlaceNode climbs from
 * that folder towards the root until a USB device turns up, and otherwise falls back on the parent
 * folder and the physical path. Nothing is kept between calls.
 */
#include "adapter/linux/hidraw_nodes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "adapter/port_id.h"

namespace adapter {

namespace {

constexpr std::string_view kNodePrefix = "hidraw";
// Far more than any real device tree is deep; ends the climb in a malformed tree.
constexpr int kDeepestAncestor = 32;

// Nine digits at most keep the value far from overflow. "hidraw" alone and "hidraw3x" give
// nothing; "hidraw07" gives 7.
std::optional<std::uint64_t> NodeNumber(std::string_view name) {
  if (!name.starts_with(kNodePrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kNodePrefix.size());
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint64_t number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return number;
}

// The value of `key` in a sysfs uevent file, empty when the file or the key is missing.
std::string UeventValue(const std::string& folder, std::string_view key) {
  std::ifstream uevent(folder + "/uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    // The '=' must follow the key at once, so that a longer key with the same beginning does not
    // match.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

// HID_ID is "BUS:VENDOR:PRODUCT" in hex, e.g. 0003:00001130:00000202.
bool HidIdNames(const std::string& hidId, std::uint16_t vendorId, std::uint16_t productId) {
  unsigned bus = 0;
  unsigned vendor = 0;
  unsigned product = 0;
  char rest = 0;
  // Exactly three conversions must succeed: a fourth means that text follows the product number.
  // The fields are read wider than 16 bits, so a value above 0xFFFF is not cut down to a false
  // match.
  if (std::sscanf(hidId.c_str(), "%x:%x:%x%c", &bus, &vendor, &product, &rest) != 3) return false;
  return vendor == vendorId && product == productId;
}

// "/a" gives "/", and "/" gives itself, which is where the climb in PlaceNode stops.
std::string ParentFolder(const std::string& folder) {
  const auto slash = folder.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

std::string FolderName(const std::string& folder) {
  const auto slash = folder.find_last_of('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The climb cuts folders off the text of the path, so symbolic links must be resolved first; the
// parent of an unresolved class link would not be the device's parent.
std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// HID_PHYS without its "/input<N>" tail: what the interfaces of one device have in common.
std::string PhysicalDevice(const std::string& hidDevice) {
  const std::string phys = UeventValue(hidDevice, "HID_PHYS");
  const auto input = phys.rfind("/input");
  return input == std::string::npos ? phys : phys.substr(0, input);
}

// The node's usbDevice and portId (see HidrawNode).
void PlaceNode(const std::string& hidDevice, HidrawNode& node) {
  std::string folder = ParentFolder(hidDevice);
  for (int depth = 0; depth < kDeepestAncestor && folder != "/"; ++depth) {
    if (UeventValue(folder, "DEVTYPE") == "usb_device") {
      node.usbDevice = folder;
      node.portId = PortIdFrom(FolderName(folder));
      return;
    }
    folder = ParentFolder(folder);
  }
  // Not on USB: HID devices made through uhid, for one, all hang from the same folder.
  const std::string parent = ParentFolder(hidDevice);
  // Devices under one parent are told apart by this path: parent folder "uhid" and HID_PHYS
  // "varnel-1234-1/input0" give the port ID "uhid-varnel-1234-1".
  const std::string physical = PhysicalDevice(hidDevice);
  node.usbDevice = parent + (physical.empty() ? "" : " " + physical);
  node.portId = PortIdFrom(FolderName(parent) + (physical.empty() ? "" : "-" + physical));
}

// A folder that cannot be opened gives an empty list, which callers cannot tell from an empty
// folder. "." and ".." are included; the name filter drops them.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* directory = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
  }
  return names;
}

}  // namespace

std::vector<std::string> HidrawNodesInOrder(std::vector<std::string> entryNames) {
  // This must come before the sort, whose comparison dereferences NodeNumber unchecked. Names of
  // equal number, such as hidraw1 and hidraw01, are ordered by their text.
  std::erase_if(entryNames, [](const std::string& name) { return !NodeNumber(name); });
  std::sort(entryNames.begin(), entryNames.end(), [](const std::string& a, const std::string& b) {
    const auto numberA = *NodeNumber(a);
    const auto numberB = *NodeNumber(b);
    return numberA != numberB ? numberA < numberB : a < b;
  });
  return entryNames;
}

std::vector<HidrawNode> ListHidrawNodesOf(const std::string& classDirectory,
                                          const std::string& deviceDirectory,
                                          std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidrawNode> nodes;
  for (const std::string& name : HidrawNodesInOrder(EntriesOf(classDirectory))) {
    const std::optional<std::string> hidDevice = RealPath(classDirectory + "/" + name + "/device");
    // A node that disappears after the directory was read no longer resolves or has no HID_ID, and
    // is passed over like a foreign one.
    if (!hidDevice || !HidIdNames(UeventValue(*hidDevice, "HID_ID"), vendorId, productId)) {
      continue;
    }
    HidrawNode node;
    node.devicePath = deviceDirectory + "/" + name;
    PlaceNode(*hidDevice, node);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace adapter
