/*
 * Walks one listing of the HID interfaces, gathers the adapter IDs it shows and sorts them once
 * the listing is closed.
 */
#include "adapter_listing.h"

#include <algorithm>
#include <cstdint>

#include "adapter/port_id.h"
#include "hid_platform.h"

namespace quorlink {

std::optional<std::vector<std::string>> ListAdapterPortIds() {
  HidPlatform& platform = ActivePlatform();
  HidInterfaceSet set = platform.OpenInterfaceSet();
  if (set == nullptr) return std::nullopt;

  std::vector<std::string> ids;
  std::string path;
  try {
    for (std::uint32_t index = 0; platform.EnumerateInterface(set, index); ++index) {
      if (!platform.GetInterfacePath(set, index, path)) continue;
      std::string id = platform.AdapterPortId(set, index);
      // Collections of one adapter share its ID, so repeats are dropped.
      if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(std::move(id));
      }
    }
  } catch (...) {
    // The set is a raw handle: without this, an exception during the walk would leak it.
    platform.DestroyInterfaceSet(set);
    throw;
  }
  platform.DestroyInterfaceSet(set);
  std::sort(ids.begin(), ids.end(),
            [](const std::string& a, const std::string& b) { return adapter::PortIdLess(a, b); });
  return ids;
}

}  // namespace quorlink
