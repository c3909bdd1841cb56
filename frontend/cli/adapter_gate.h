#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "job/expected_adapters.h"

// Whether the attached adapters let a job, or a gang's set, start: the bench's --expect-adapters
// and a gang's one worker per adapter. A refusal is said on `err` as one line and nothing is sent;
// the caller ends with kNoAdapter.
namespace varnel::cli {

// The series' last line says this of a round that the adapters did not let start.
inline constexpr char kAdaptersNotAsExpected[] = "the adapters attached are not those expected";

// Lists the adapters through the library `linkLibraryFile` and compares them with `expected`.
// True when nothing is expected.
bool ExpectedAdaptersAttached(const std::string& linkLibraryFile,
                              const std::optional<ExpectedAdapters>& expected, std::FILE* err);

// A gang's listing: every ID once (a library that gave two adapters one ID would have them share
// one worker, and one chip would go unprogrammed while the set passed), and as expected if given.
bool GangAdaptersAcceptable(const std::vector<std::string>& listed,
                            const std::optional<ExpectedAdapters>& expected, std::FILE* err);

}  // namespace varnel::cli
