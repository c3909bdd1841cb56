#include <windows.h>

#include "os/link_loader.h"
#include "os/system_error_text_windows.h"

namespace varnel::link_loader {

std::string DefaultLinkLibraryName() {
  return "Quorlink.dll";
}

// Takes the current directory out of the search for Quorlink.dll, so that a file planted there
// is never loaded: SetDllDirectoryW(L"") alone does not do it everywhere (wine keeps searching
// it). SetDefaultDllDirectories, where the system has it, limits the search to the program's
// own folder and the system folders; it is looked up at run time so the program still starts
// on systems that predate it.
void SecureLibrarySearchPath() {
  SetDllDirectoryW(L"");
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD directoryFlags);
  constexpr DWORD kLoadLibrarySearchDefaultDirs = 0x00001000;
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return;
  // Through void(*)(): the one function type that converts to any other without a warning.
  const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr) setDefaultDllDirectories(kLoadLibrarySearchDefaultDirs);
}

ModuleHandle LoadLibraryFile(const std::string& fileName) {
  return reinterpret_cast<ModuleHandle>(LoadLibraryA(fileName.c_str()));
}

std::string LastLoadError() {
  return SystemErrorText(GetLastError());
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
