/*
 * Decides whether the listed adapters may form a gang. Repeated IDs are refused first, with or
 * without an expected list; only then is the listing compared with that list.
 */
#include "gang/gang_adapter_check.h"

#include <algorithm>

#include "printable_text.h"

namespace varnel::gang {

namespace {

// Takes a copy because it sorts, which leaves the caller's order alone. Sorting puts equal IDs
// side by side: B, A, B becomes A, B, B and gives B.
std::optional<std::string> RepeatedId(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  const auto repeated = std::adjacent_find(ids.begin(), ids.end());
  if (repeated == ids.end()) return std::nullopt;
  return *repeated;
}

}  // namespace

std::optional<std::string> GangAdaptersRefusal(const std::vector<std::string>& listed,
                                               const std::optional<ExpectedAdapters>& expected) {
  if (const std::optional<std::string> id = RepeatedId(listed)) {
    return "the link library lists two adapters with the ID " + PrintableText(*id) +
           ": a gang cannot tell them apart";
  }
  if (!expected) return std::nullopt;
  return ExpectedAdaptersMismatch(*expected, listed);
}

}  // namespace varnel::gang
