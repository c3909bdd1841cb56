#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Clear-text record of everything the emulated adapter could not make sense of. A protocol
// error never stops the adapter: it is written here and the adapter stays usable, so a test can
// run a whole job and then look at what went wrong on the wire.
class ProtocolLog {
 public:
  void Record(std::string message);
  void Clear() { entries_.clear(); }

  bool Empty() const { return entries_.empty(); }
  const std::vector<std::string>& Entries() const { return entries_; }
  // All entries, one per line.
  std::string Text() const;

 private:
  std::vector<std::string> entries_;
};

// Upper-case hexadecimal, zero-filled to at least `digits` digits.
std::string Hex(std::uint64_t value, int digits);

}  // namespace sim
