#include <windows.h>

#include <cstdio>
#include <ctime>

#include "os/host_facts.h"

namespace varnel {

std::string HostName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size) || size == 0) return "unknown";
  return std::string(name, size);
}

std::tm UtcTime(std::time_t seconds) {
  std::tm utc{};
  if (gmtime_s(&utc, &seconds) != 0) return std::tm{};
  return utc;
}

}  // namespace varnel
