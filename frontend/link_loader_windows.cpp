#include <windows.h>

#include "link_loader.h"

namespace varnel::link_loader {

std::string DefaultLinkLibraryName() {
  return "Quorlink.dll";
}

void SecureLibrarySearchPath() {
  SetDllDirectoryW(L"");
}

ModuleHandle LoadLibraryFile(const std::string& fileName) {
  return reinterpret_cast<ModuleHandle>(LoadLibraryA(fileName.c_str()));
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void ReleaseLibraryLoad(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

namespace {

bool CallCatchingCppErrors(void (*body)(void* context), void* context) noexcept {
  try {
    body(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// On Windows a library "raises" either a C++ exception or a structured exception (an access
// violation, an exception raised with RaiseException). The C++ ones are caught in
// CallCatchingCppErrors. With MSVC the structured ones are caught by the __except frame around
// it; __try cannot share a function with C++ unwinding, hence the two levels. mingw-w64 has no
// __try: there a structured exception is not intercepted and ends the process through the
// system's unhandled-exception handling, never silently continuing on a corrupted state.
bool CallSwallowingErrors(void (*body)(void* context), void* context) noexcept {
#if defined(_MSC_VER)
  __try {
    return CallCatchingCppErrors(body, context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return false;
  }
#else
  return CallCatchingCppErrors(body, context);
#endif
}

}  // namespace varnel::link_loader
