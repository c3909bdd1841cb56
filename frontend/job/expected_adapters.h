#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/front_end.h"

// A bench's promise of its sockets (--expect-adapters): a job or a set of jobs starts only when
// exactly these adapters are attached, so that a dead or unplugged socket stops the bench instead
// of leaving its chip unprogrammed in a set that passed.
namespace varnel {

struct ExpectedAdapters {
  // How many adapters, when given as a number; else exactly the adapters of `ids`.
  std::optional<std::size_t> count;
  std::vector<std::string> ids;  // in port order, each once
};

// "N" (a count from 1) or "ID,ID,..." (each ID once); nothing, with `error` set, otherwise.
std::optional<ExpectedAdapters> ParseExpectedAdapters(std::string_view text, std::string& error);

// Why `attached` (in port order) is not what `expected` promises, naming the missing and extra
// adapters; nothing when it is.
std::optional<std::string> ExpectedAdaptersMismatch(const ExpectedAdapters& expected,
                                                    const std::vector<std::string>& attached);

struct ExpectedAdaptersCheck {
  // Why no job may start: the adapters differ from the expected ones, or they cannot be told
  // (the library cannot be loaded, cannot list the adapters or gives no IDs). Nothing: go on.
  std::optional<std::string> refusal;
  std::vector<std::string> attached;  // in port order, as the library listed them
};

// Asks the library of `frontEnd` for the attached adapters, opening none, and compares them.
ExpectedAdaptersCheck CheckExpectedAdapters(FrontEnd& frontEnd, const ExpectedAdapters& expected);

}  // namespace varnel
