#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "serial/serial_settings.h"

namespace varnel::serial {

// What a store's records say about the numbers issued. Gaps are harmless, a number given twice
// is not: so the next number is always past the highest ever reserved, whether that one's chip
// passed, failed or never got an end recorded.
struct SerialLedger {
  std::set<uint64_t> reserved;      // every number reserved, a record cut by a crash included
  std::map<uint64_t, bool> passed;  // the recorded ends: true passed, false failed

  // The first number of the range's grid (first, first + step, ...) above every reserved one;
  // none when the range is used up.
  std::optional<uint64_t> Next(const SerialSettings& settings) const;
  // How many numbers of the grid are left from Next on (saturated at the largest uint64).
  uint64_t Left(const SerialSettings& settings) const;
  // How many reserved numbers lie inside the range.
  uint64_t IssuedInRange(const SerialSettings& settings) const;
};

}  // namespace varnel::serial
