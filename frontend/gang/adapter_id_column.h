#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The adapter IDs that begin a gang's rows and result lines: printable, and padded to the longest
// so that what follows them lines up.
namespace varnel::gang {

size_t AdapterIdWidth(const std::vector<std::string>& adapterIds);

std::string PaddedAdapterId(const std::string& adapterId, size_t width);

}  // namespace varnel::gang
