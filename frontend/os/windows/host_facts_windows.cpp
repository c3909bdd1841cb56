/*
 * Supplies the host's name, or "unknown" when the system gives none, and a time's UTC fields, all
 * zero when the conversion fails.
 */
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "os/host_facts.h"
#include "os/windows/code_page_windows.h"

namespace varnel {

std::string HostName() {
  wchar_t name[256] = {};
  // Counted in characters; on success it becomes the length without the terminator.
  DWORD size = sizeof name / sizeof name[0];
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return "unknown";
  return Utf8FromSystem(std::wstring_view(name, size));
}

std::tm UtcTime(std::time_t seconds) {
  std::tm utc{};
  if (gmtime_s(&utc, &seconds) != 0) return std::tm{};
  return utc;
}

}  // namespace varnel
