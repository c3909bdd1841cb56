/*
 * Answers the DeviceTree queries from the Windows configuration manager. A failed call becomes
 * false or an empty result, so the walks above it handle no status codes. Text properties are
 * fetched as raw bytes in two calls, size then content, and cut into strings by SplitStrings.
 */
#include "adapter/windows/device_tree.h"

#include <cstddef>

namespace adapter {
namespace {

// Far more than any location or ID property holds; a larger answer is taken as no answer.
constexpr ULONG kLargestProperty = 64 * 1024;

// An empty string ends the walk, as it ends a REG_MULTI_SZ: "a\0b\0\0" gives "a" and "b". The
// bounds checks also cover data without a final terminator.
std::vector<std::string> SplitStrings(const std::vector<char>& bytes, bool several) {
  std::vector<std::string> strings;
  std::size_t start = 0;
  while (start < bytes.size() && bytes[start] != '\0') {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\0') ++end;
    strings.emplace_back(bytes.data() + start, end - start);
    if (!several) break;
    start = end + 1;
  }
  return strings;
}

class ConfigurationManagerTree final : public DeviceTree {
 public:
  bool Parent(DEVINST node, DEVINST& parent) const override {
    return CM_Get_Parent(&parent, node, 0) == CR_SUCCESS;
  }

  std::string InstanceId(DEVINST node) const override {
    char id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDA(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
    return id;
  }

  std::vector<std::string> TextProperty(DEVINST node, ULONG property) const override {
    ULONG type = 0;
    ULONG length = 0;
    // The first query only reports the size.
    CM_Get_DevNode_Registry_PropertyA(node, property, &type, nullptr, &length, 0);
    if (length == 0 || length > kLargestProperty) return {};
    std::vector<char> bytes(length, '\0');
    if (CM_Get_DevNode_Registry_PropertyA(node, property, &type, bytes.data(), &length, 0) !=
            CR_SUCCESS ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
      return {};
    }
    // The second call rewrites the length, so a property that shrank in between leaves no stale
    // tail; the buffer never grows here.
    bytes.resize(length < bytes.size() ? length : bytes.size());
    return SplitStrings(bytes, type == REG_MULTI_SZ);
  }
};

}  // namespace

const DeviceTree& SystemDeviceTree() {
  static const ConfigurationManagerTree tree;
  return tree;
}

}  // namespace adapter
