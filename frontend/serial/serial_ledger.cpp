/*
 * Works out the next number and the count left from the highest reserved number's position on the
 * range's grid. It relies on first <= last and a step of at least 1, which ReadSerialStore checks.
 */
#include "serial/serial_ledger.h"

#include <iterator>
#include <limits>

namespace varnel::serial {

namespace {

uint64_t LastIndex(const SerialSettings& settings) {
  return (settings.last - settings.first) / settings.step;
}

// The index on the range's grid of the next number to issue; none when the range is used up.
std::optional<uint64_t> NextIndex(const SerialSettings& settings,
                                  const std::set<uint64_t>& reserved) {
  if (reserved.empty() || *reserved.rbegin() < settings.first) return 0;
  // The division rounds an off-grid number down: with first 1000, last 1010, step 3 and highest
  // 1005 the index is 1, so 1006 comes next and two numbers (1006, 1009) are left.
  const uint64_t highestIndex = (*reserved.rbegin() - settings.first) / settings.step;
  if (highestIndex >= LastIndex(settings)) return std::nullopt;
  return highestIndex + 1;
}

}  // namespace

std::optional<uint64_t> SerialLedger::Next(const SerialSettings& settings) const {
  const std::optional<uint64_t> index = NextIndex(settings, reserved);
  if (!index) return std::nullopt;
  return settings.first + *index * settings.step;
}

uint64_t SerialLedger::Left(const SerialSettings& settings) const {
  const std::optional<uint64_t> index = NextIndex(settings, reserved);
  if (!index) return 0;
  const uint64_t beyondNext = LastIndex(settings) - *index;
  // With nothing reserved, the range 0 to the largest uint64 at step 1 holds one number more than
  // a uint64 can count, so adding 1 would wrap to 0.
  return beyondNext == std::numeric_limits<uint64_t>::max() ? beyondNext : beyondNext + 1;
}

uint64_t SerialLedger::IssuedInRange(const SerialSettings& settings) const {
  return static_cast<uint64_t>(
      std::distance(reserved.lower_bound(settings.first), reserved.upper_bound(settings.last)));
}

}  // namespace varnel::serial
