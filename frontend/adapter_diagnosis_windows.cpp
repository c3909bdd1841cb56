#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "adapter_diagnosis.h"
#include "system_error_text_windows.h"

namespace varnel {

namespace {

// The HID interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}, written out so that the front
// end needs neither the HID class library nor its headers.
constexpr GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr const char* kAdapterPathPart = "vid_1130&pid_0202";

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The interface paths of the adapter's collections, in the order discovery walks them.
std::vector<std::string> AdapterInterfacePaths() {
  std::vector<std::string> paths;
  HDEVINFO set = SetupDiGetClassDevsA(&kHidInterfaceClass, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA member{};
  member.cbSize = sizeof(member);
  for (DWORD index = 0;
       SetupDiEnumDeviceInterfaces(set, nullptr, &kHidInterfaceClass, index, &member); ++index) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &member, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    auto buffer = std::unique_ptr<char[]>(new (std::nothrow) char[required]);
    if (!buffer) break;
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &member, detail, required, nullptr, nullptr)) {
      continue;
    }
    const std::string path = detail->DevicePath;
    if (Lowercase(path).find(kAdapterPathPart) != std::string::npos) paths.push_back(path);
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

}  // namespace

AdapterDiagnosis DiagnoseAdapter() {
  const std::vector<std::string> paths = AdapterInterfacePaths();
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
