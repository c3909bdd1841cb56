/*
 * Finds out whether an adapter can be used by briefly opening and locking its hidraw nodes.
 * DiagnoseAdapter passes the system's folders to DiagnoseHidrawAdapter, which lists the matching
 * nodes, narrows them to adapterId when one is given, and returns at the first node that is
 * refused or locked.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "adapter/adapter_identity.h"
#include "adapter/linux/hidraw_nodes.h"
#include "os/adapter_diagnosis.h"
#include "os/linux/adapter_diagnosis_linux.h"

namespace varnel {

AdapterDiagnosis DiagnoseAdapter(const std::string& adapterId) {
  return DiagnoseHidrawAdapter("/sys/class/hidraw", "/dev", adapterId);
}

AdapterDiagnosis DiagnoseHidrawAdapter(const std::string& classDirectory,
                                       const std::string& deviceDirectory,
                                       const std::string& adapterId) {
  auto nodes = adapter::ListHidrawNodesOf(classDirectory, deviceDirectory, adapter::kVendorId,
                                          adapter::kProductId);
  if (!adapterId.empty()) {
    std::erase_if(nodes, [&](const adapter::HidrawNode& node) { return node.portId != adapterId; });
  }
  if (nodes.empty()) return {};
  for (const adapter::HidrawNode& node : nodes) {
    const int descriptor = open(node.devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM) {
        return {AdapterDiagnosis::Finding::kNotAccessible, node.devicePath, std::strerror(error)};
      }
      continue;  // gone in between, or not a device any more: nothing to tell the user about
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting; the
    // close below gives back a lock taken here.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    // Saved before close, which may overwrite errno; it has a meaning only when flock failed.
    const int error = errno;
    close(descriptor);
    if (!locked && error == EWOULDBLOCK) {
      return {AdapterDiagnosis::Finding::kBusy, node.devicePath, {}};
    }
  }
  return {AdapterDiagnosis::Finding::kAvailable, {}, {}};
}

}  // namespace varnel
