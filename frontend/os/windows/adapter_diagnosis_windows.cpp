#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "adapter/windows/hid_interface_list.h"
#include "os/adapter_diagnosis.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel {

AdapterDiagnosis DiagnoseAdapter(const std::string& adapterId) {
  const std::vector<std::string> paths = adapter::AdapterInterfacePaths(adapterId);
  if (paths.empty()) return {};
  for (const std::string& path : paths) {
    // Opened the way the link library opens it: shared, so only a program that took the
    // collection for itself stands in the way.
    HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      return {AdapterDiagnosis::Finding::kNotAccessible, path, SystemErrorText(error)};
    }
    if (error == ERROR_SHARING_VIOLATION) return {AdapterDiagnosis::Finding::kBusy, path, {}};
  }
  return {AdapterDiagnosis::Finding::kAvailable, {}, {}};
}

}  // namespace varnel
