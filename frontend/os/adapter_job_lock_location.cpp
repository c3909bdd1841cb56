#include <cstdio>
#include <string>

#include "os/adapter_job_lock.h"

namespace varnel {

namespace {

constexpr const char* kLockFileSuffix = ".lock";

// IDs come from the system's device tree: whatever they hold, the name stays one plain file name
// or mutex name (no folder separator, no namespace backslash), and two IDs never share one.
std::string NamePart(const std::string& adapterId) {
  std::string part;
  for (const char c : adapterId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    if (plain) {
      part += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "_%02X", static_cast<unsigned char>(c));
      part += escaped;
    }
  }
  return part;
}

}  // namespace

std::string AdapterLockLocation(const std::string& firstAdapterLocation,
                                const std::string& adapterId) {
  if (adapterId.empty()) return firstAdapterLocation;
  const std::string suffix = kLockFileSuffix;
  const std::string tag = "-" + NamePart(adapterId);
  const bool isFile = firstAdapterLocation.size() > suffix.size() &&
                      firstAdapterLocation.compare(firstAdapterLocation.size() - suffix.size(),
                                                   suffix.size(), suffix) == 0;
  if (!isFile) return firstAdapterLocation + tag;
  return firstAdapterLocation.substr(0, firstAdapterLocation.size() - suffix.size()) + tag + suffix;
}

}  // namespace varnel
