/*
 * Finds out whether the adapter can be used by opening each of its hidraw nodes read-write and
 * trying a lock on it; the first node that refuses access or is already locked decides the answer.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "adapter_diagnosis.h"
#include "adapter_diagnosis_linux.h"
#include "hidraw_nodes.h"

namespace varnel {

namespace {

constexpr std::uint16_t kAdapterVendorId = 0x1130;
constexpr std::uint16_t kAdapterProductId = 0x0202;

}  // namespace

AdapterDiagnosis DiagnoseAdapter() {
  return DiagnoseHidrawAdapter("/sys/class/hidraw", "/dev");
}

AdapterDiagnosis DiagnoseHidrawAdapter(const std::string& classDirectory,
                                       const std::string& deviceDirectory) {
  const auto nodes = quorlink::ListHidrawNodesOf(classDirectory, deviceDirectory, kAdapterVendorId,
                                                 kAdapterProductId);
  if (nodes.empty()) return {};
  for (const quorlink::HidrawNode& node : nodes) {
    const int descriptor = open(node.devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM) {
        return {AdapterDiagnosis::Finding::kNotAccessible, node.devicePath, std::strerror(error)};
      }
      continue;  // gone in between, or not a device any more: nothing to tell the user about
    }
    // With LOCK_NB, a lock held through another open of the node fails at once with EWOULDBLOCK
    // instead of waiting; a lock gained here ends with the close below.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    // Saved before close, which may overwrite errno; it has meaning only when flock failed, hence
    // the test of locked first.
    const int error = errno;
    close(descriptor);
    if (!locked && error == EWOULDBLOCK) {
      return {AdapterDiagnosis::Finding::kBusy, node.devicePath, {}};
    }
  }
  return {AdapterDiagnosis::Finding::kAvailable, {}, {}};
}

}  // namespace varnel
