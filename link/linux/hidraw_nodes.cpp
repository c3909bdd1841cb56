/*
 * Turns a directory's entries into device paths: the names are read, filtered and sorted by
 * number, then joined to the device directory. The nodes themselves are never opened.
 */
#include "hidraw_nodes.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorlink {

namespace {

constexpr std::string_view kNodePrefix = "hidraw";

std::optional<std::uint64_t> NodeNumber(std::string_view name) {
  if (!name.starts_with(kNodePrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kNodePrefix.size());
  // At most nine digits, so the number cannot overflow; hidraw1234567890 is refused.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint64_t number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return number;
}

}  // namespace

std::vector<std::string> HidrawNodesInOrder(std::vector<std::string> entryNames) {
  // Must come before the sort, which dereferences NodeNumber's result unchecked.
  std::erase_if(entryNames, [](const std::string& name) { return !NodeNumber(name); });
  std::sort(entryNames.begin(), entryNames.end(), [](const std::string& a, const std::string& b) {
    const auto numberA = *NodeNumber(a);
    const auto numberB = *NodeNumber(b);
    // Leading zeros can make numbers equal: hidraw01 and hidraw1 are both 1, and the name puts
    // hidraw01 first.
    return numberA != numberB ? numberA < numberB : a < b;
  });
  return entryNames;
}

std::vector<std::string> ListHidrawDevicePaths(const std::string& classDirectory,
                                               const std::string& deviceDirectory) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, just like one without nodes.
  if (DIR* directory = opendir(classDirectory.c_str())) {
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
  }
  std::vector<std::string> paths;
  for (const std::string& name : HidrawNodesInOrder(std::move(names))) {
    paths.push_back(deviceDirectory + "/" + name);
  }
  return paths;
}

}  // namespace quorlink
