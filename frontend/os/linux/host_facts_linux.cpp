/*
 * Gives the host's name, or "unknown", and converts a time to UTC.
 */
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "os/host_facts.h"

namespace varnel {

std::string HostName() {
  char name[256] = {};
  // One byte is held back so that a cut-off name still ends in a zero.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

std::tm UtcTime(std::time_t seconds) {
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return std::tm{};
  return utc;
}

}  // namespace varnel
