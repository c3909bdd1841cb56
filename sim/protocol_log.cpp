/*
 * Collects error messages in order of arrival and formats the hex numbers used in them.
 */
#include "protocol_log.h"

#include <cstdio>
#include <utility>

namespace sim {

void ProtocolLog::Record(std::string message) {
  entries_.push_back(std::move(message));
}

std::string ProtocolLog::Text() const {
  std::string text;
  for (const std::string& entry : entries_) {
    text += entry;
    text += '\n';
  }
  return text;
}

std::string Hex(std::uint64_t value, int digits) {
  // Sixteen digits hold any 64-bit value, leaving room for the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace sim
