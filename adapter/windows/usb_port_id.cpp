/*
 * Turns a HID collection's place in the device tree into a device identity and a port ID.
 * DeviceNodeOf climbs to the node that stands for the whole device, and PortIdOf reads that node's
 * location properties, going from the most exact source to the least. The parsers are strict: text
 * that departs from the expected form gives an empty result, which makes PortIdOf try its next
 * source. Where there is no parent, the collection's own instance ID is used, stripped of the
 * parts that differ between collections of one device.
 */
#include "adapter/windows/usb_port_id.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "adapter/ascii_case.h"
#include "adapter/port_id.h"

namespace adapter {
namespace {

// Climbing further than this means a broken device tree: the collection's own parent stands in.
constexpr int kDeepestAncestor = 16;

// A USB device node, not one of its interfaces ("USB\VID_1130&PID_0202\..." without "&MI_").
bool IsWholeUsbDevice(const std::string& id) {
  return id.starts_with("USB\\") && id.find("&MI_") == std::string::npos;
}

// One element of a location path, NAME(ARGUMENT).
struct PathElement {
  std::string_view name;
  std::string_view argument;
};

// One malformed element rejects the whole path. The views point into the caller's text, which must
// outlive the result.
std::optional<std::vector<PathElement>> SplitLocationPath(std::string_view path) {
  std::vector<PathElement> elements;
  for (;;) {
    const std::size_t hash = path.find('#');
    const std::string_view element = path.substr(0, hash);
    const std::size_t open = element.find('(');
    if (open == std::string_view::npos || open == 0 || !element.ends_with(')')) return std::nullopt;
    // The 2 stands for the two brackets: "USB(2)" has size 6 and its bracket at 3, so the argument
    // is 6 - 3 - 2 = 1 character long.
    elements.push_back(
        {element.substr(0, open), element.substr(open + 1, element.size() - open - 2)});
    if (hash == std::string_view::npos) return elements;
    path.remove_prefix(hash + 1);
  }
}

// The whole text must be one number: empty text, a sign, trailing characters or a value too large
// for unsigned all give nothing.
std::optional<unsigned> Number(std::string_view text, int base) {
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// "MI_0A" (an interface number in hex) or "COL02" (a collection number): the part of a device ID
// that tells one interface or collection of a device from the others.
bool IsInterfacePart(std::string_view part) {
  const std::string lower = Lowercase(std::string(part));
  const auto numbered = [&lower](std::string_view prefix, const char* digits) {
    return lower.size() > prefix.size() && lower.starts_with(prefix) &&
           lower.find_first_not_of(digits, prefix.size()) == std::string::npos;
  };
  return numbered("mi_", "0123456789abcdef") || numbered("col", "0123456789");
}

std::string Root(unsigned number) {
  return number == 0 ? std::string() : "root" + std::to_string(number) + ".";
}

}  // namespace

// The climb begins at the parent and looks at no more than kDeepestAncestor nodes. If none is a
// whole USB device, the parent itself is the answer, and the result is still true.
bool DeviceNodeOf(const DeviceTree& tree, DEVINST collection, DEVINST& device) {
  DEVINST parent = 0;
  if (!tree.Parent(collection, parent)) return false;
  DEVINST node = parent;
  for (int depth = 0; depth < kDeepestAncestor; ++depth) {
    if (IsWholeUsbDevice(tree.InstanceId(node))) {
      device = node;
      return true;
    }
    DEVINST above = 0;
    if (!tree.Parent(node, above)) break;
    node = above;
  }
  device = parent;
  return true;
}

// Only the text between the first and the last backslash is split at '&', so ampersands in the
// instance part survive. An ID with fewer than two backslashes comes back unchanged.
std::string WithoutInterfaceParts(std::string_view instanceId) {
  const std::size_t deviceStart = instanceId.find('\\');
  const std::size_t deviceEnd = instanceId.rfind('\\');
  if (deviceStart == std::string_view::npos || deviceEnd == deviceStart) {
    return std::string(instanceId);
  }
  std::string id(instanceId.substr(0, deviceStart + 1));
  const std::string_view deviceId = instanceId.substr(deviceStart + 1, deviceEnd - deviceStart - 1);
  bool first = true;
  for (std::size_t start = 0; start <= deviceId.size();) {
    const std::size_t end = std::min(deviceId.find('&', start), deviceId.size());
    const std::string_view part = deviceId.substr(start, end - start);
    if (!IsInterfacePart(part)) {
      id += (first ? "" : "&") + std::string(part);
      first = false;
    }
    // When no '&' is left, end is the size of the text, so this steps past it and ends the loop
    // after the last part.
    start = end + 1;
  }
  return id + std::string(instanceId.substr(deviceEnd));
}

std::string DeviceOfInterfacePath(std::string_view path) {
  constexpr std::string_view kPrefix = "\\\\?\\";
  if (!path.starts_with(kPrefix)) return {};
  path.remove_prefix(kPrefix.size());
  // Enumerator, device ID and instance, then the interface class.
  const std::size_t first = path.find('#');
  // A missing '#' is carried along as npos; adding 1 to npos would wrap to 0 and restart the
  // search at the beginning.
  const std::size_t second = first == std::string_view::npos ? first : path.find('#', first + 1);
  const std::size_t third = second == std::string_view::npos ? second : path.find('#', second + 1);
  if (third == std::string_view::npos || first == 0 || second == first + 1 || third == second + 1) {
    return {};
  }
  // The first two '#' stand where an instance ID has backslashes. The third begins the interface
  // class, which is cut off.
  std::string instanceId(path.substr(0, third));
  instanceId[first] = '\\';
  instanceId[second] = '\\';
  return WithoutInterfaceParts(instanceId);
}

std::string UsbDeviceOf(const DeviceTree& tree, DEVINST collection) {
  DEVINST device = 0;
  if (DeviceNodeOf(tree, collection, device)) return tree.InstanceId(device);
  return WithoutInterfaceParts(tree.InstanceId(collection));
}

// Four elements are the least that can name a port: PCIROOT, one PCI, USBROOT and one USB. The
// index `at` moves through them once, in that order.
std::string PortIdFromLocationPath(std::string_view path) {
  const auto elements = SplitLocationPath(path);
  if (!elements || elements->size() < 4 || elements->front().name != "PCIROOT") return {};
  const auto pciRoot = Number(elements->front().argument, 16);
  if (!pciRoot) return {};
  std::string id = Root(*pciRoot);
  std::size_t at = 1;
  for (bool first = true; at < elements->size() && (*elements)[at].name == "PCI"; ++at) {
    const std::string_view slot = (*elements)[at].argument;
    const auto device = Number(slot.substr(0, 2), 16);
    // An argument that is not four characters long yields empty text here, which Number refuses.
    // "1400" splits into device 14 and function 0 and is written "14.0".
    const auto function = Number(slot.size() == 4 ? slot.substr(2) : std::string_view(), 16);
    if (!device || !function) return {};
    char text[16];
    std::snprintf(text, sizeof(text), "%s%02x.%x", first ? "" : "/", *device, *function);
    id += text;
    first = false;
  }
  if (at == 1 || at >= elements->size() || (*elements)[at].name != "USBROOT") return {};
  const auto usbRoot = Number((*elements)[at].argument, 10);
  if (!usbRoot) return {};
  id += "-" + Root(*usbRoot);
  // Steps past USBROOT and remembers where the ports begin; if the index is still there after the
  // loop, no port was named and the result is empty.
  const std::size_t firstPort = ++at;
  for (; at < elements->size(); ++at) {
    const auto port = Number((*elements)[at].argument, 10);
    if ((*elements)[at].name != "USB" || !port) return {};
    id += (at == firstPort ? "" : ".") + std::to_string(*port);
  }
  return at == firstPort ? std::string() : id;
}

std::string PortIdFromLocationInformation(std::string_view information) {
  constexpr std::string_view kPort = "Port_#";
  constexpr std::string_view kHub = ".Hub_#";
  const std::size_t hub = information.find(kHub);
  if (!information.starts_with(kPort) || hub == std::string_view::npos) return {};
  // The prefix check above puts the hub part at or after the end of "Port_#", so this length
  // cannot wrap. "Port_#0002.Hub_#0003" gives "hub3-port2".
  const auto port = Number(information.substr(kPort.size(), hub - kPort.size()), 10);
  const auto hubNumber = Number(information.substr(hub + kHub.size()), 10);
  if (!port || !hubNumber) return {};
  return "hub" + std::to_string(*hubNumber) + "-port" + std::to_string(*port);
}

std::string PortIdOf(const DeviceTree& tree, DEVINST collection) {
  DEVINST device = 0;
  if (!DeviceNodeOf(tree, collection, device)) {
    // DeviceNodeOf has just failed, so UsbDeviceOf takes its own fallback: the collection's
    // instance ID without interface and collection parts.
    const std::string own = UsbDeviceOf(tree, collection);
    return own.empty() ? std::string(kUnknownPortId) : PortIdFrom(own);
  }
  // A device can have several location paths; those not rooted at PCIROOT come back empty and the
  // next one is tried.
  for (const std::string& path : tree.TextProperty(device, CM_DRP_LOCATION_PATHS)) {
    const std::string id = PortIdFromLocationPath(path);
    if (!id.empty()) return id;
  }
  for (const std::string& information : tree.TextProperty(device, CM_DRP_LOCATION_INFORMATION)) {
    const std::string id = PortIdFromLocationInformation(information);
    if (!id.empty()) return id;
  }
  const std::string instance = tree.InstanceId(device);
  return instance.empty() ? std::string(kUnknownPortId) : PortIdFrom(instance);
}

}  // namespace adapter
