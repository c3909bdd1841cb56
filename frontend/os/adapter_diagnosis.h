#pragma once

#include <string>

// Why the link library found no adapter, as far as the front end can tell from outside: the link
// library stays silent on a failed discovery. One file per platform implements it:
// linux/adapter_diagnosis_linux.cpp (sysfs and the hidraw nodes) and
// windows/adapter_diagnosis_windows.cpp (the HID interfaces that SetupAPI lists).
namespace varnel {

struct AdapterDiagnosis {
  enum class Finding {
    kNoAdapter,      // no collection of the adapter is present
    kNotAccessible,  // present, but this user may not open it (access rights)
    kBusy,           // present, but another program holds it
    kAvailable,      // present and free: discovery failed for another reason
  };
  Finding finding = Finding::kNoAdapter;
  // The device node (Linux) or interface path (Windows) the finding is about; empty for
  // kNoAdapter and kAvailable.
  std::string node;
  // The system's words for kNotAccessible, e.g. "Permission denied".
  std::string reason;
};

// Looks at every present collection of the adapter, in the order discovery walks them, and tells
// the first one that cannot be had. Opens nothing but the adapter's own collections, sends
// nothing, and closes all it opened before it returns. With an adapter ID, only the collections
// of the adapter at that port are looked at.
AdapterDiagnosis DiagnoseAdapter(const std::string& adapterId = {});

}  // namespace varnel
