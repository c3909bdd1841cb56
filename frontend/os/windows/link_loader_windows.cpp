#include <windows.h>

#include <optional>
#include <string>

#include "os/link_loader.h"
#include "os/link_loader_internals.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel::link_loader {

namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type end = path.find_last_of("\\/");
  return end == std::string::npos ? std::string() : path.substr(0, end);
}

struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

}  // namespace

// The file LoadLibraryA takes for a name without a folder once SecureLibrarySearchPath has run:
// from the program's own folder, else from the system folder.
std::optional<std::string> FoundBySearch(const std::string& name) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const std::string beside = FolderOf(std::string(program, length)) + "\\" + name;
    if (IsFile(beside)) return beside;
  }
  char system[MAX_PATH];
  const UINT systemLength = GetSystemDirectoryA(system, MAX_PATH);
  if (systemLength > 0 && systemLength < MAX_PATH) {
    const std::string inSystem = std::string(system, systemLength) + "\\" + name;
    if (IsFile(inSystem)) return inSystem;
  }
  return std::nullopt;
}

// By the file system's identity of the two files; where that cannot be had, by their full paths,
// whose case Windows ignores.
bool SameFile(const std::string& first, const std::string& second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = IdentityOf(second);
  if (a && b) {
    return a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow;
  }
  return lstrcmpiA(FullPath(first).c_str(), FullPath(second).c_str()) == 0;
}

bool NamesAFolder(const std::string& fileName) {
  return fileName.find_first_of("\\/") != std::string::npos;
}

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
