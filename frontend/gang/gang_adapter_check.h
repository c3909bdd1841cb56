#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/expected_adapters.h"

namespace varnel::gang {

// Whether a gang's listing lets a set start: every ID once (a library that gave two adapters one
// ID would have them share one worker, and one chip would go unprogrammed while the set passed),
// and as `expected` (--expect-adapters) if given. Why not, or nothing when it does.
std::optional<std::string> GangAdaptersRefusal(const std::vector<std::string>& listed,
                                               const std::optional<ExpectedAdapters>& expected);

}  // namespace varnel::gang
