#include <windows.h>

#include <optional>
#include <string>

#include "os/link_loader.h"
#include "os/link_loader_internals.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel::link_loader {

namespace {

struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

// The full path of `path` taken relative to the current folder; as it is when the system cannot
// tell.
std::wstring FullPath(const std::wstring& path) {
  const DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (room == 0) return path;
  std::wstring full(room, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) return path;
  full.resize(length);
  return full;
}

// The folder this program's file is in, without a trailing separator.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::wstring::size_type end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end);
}

bool NamesAFolder(const std::wstring& name) {
  return name.find_first_of(L"\\/:") != std::wstring::npos;
}

// LoadLibrary's rule: a name whose last part has no dot gets ".dll"; a trailing dot says "no
// extension" and is dropped by the full path.
std::wstring WithLibraryExtension(const std::wstring& name) {
  const std::wstring::size_type lastPart = name.find_last_of(L"\\/:");
  const std::wstring::size_type dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && (lastPart == std::wstring::npos || dot > lastPart)) return name;
  return name + L".dll";
}

std::optional<std::wstring> WideFileTheLoaderTakes(const std::string& name) {
  const std::wstring wide = WideFileName(name);
  if (wide.empty()) return std::nullopt;
  const std::wstring spelt = WithLibraryExtension(wide);
  if (NamesAFolder(spelt)) return FullPath(spelt);
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) return std::nullopt;
  return folder + L"\\" + spelt;
}

// What LastLoadError speaks of: the file the last failed load tried, and the system's error.
std::string lastTriedFile;
DWORD lastLoadError = ERROR_SUCCESS;

}  // namespace

std::optional<std::string> FileTheLoaderTakes(const std::string& name) {
  const std::optional<std::wstring> file = WideFileTheLoaderTakes(name);
  return file ? ExactUtf8FromWide(*file) : std::nullopt;
}

// By the file system's identity of the two files; where that cannot be had, by their full paths,
// whose case Windows ignores.
bool SameFile(const std::string& first, const std::string& second) {
  const std::wstring firstPath = WideFileName(first);
  const std::wstring secondPath = WideFileName(second);
  if (firstPath.empty() || secondPath.empty()) return false;
  const std::optional<FileIdentity> a = IdentityOf(firstPath);
  const std::optional<FileIdentity> b = IdentityOf(secondPath);
  if (a && b) {
    return a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow;
  }
  return lstrcmpiW(FullPath(firstPath).c_str(), FullPath(secondPath).c_str()) == 0;
}

std::string DefaultLinkLibraryName() {
  return "Quorlink.dll";
}

// Quorlink.dll itself is loaded by its full path; this takes the current directory out of the
// search for the libraries it and the program need, so that a file planted there is never
// loaded: SetDllDirectoryW(L"") alone does not do it everywhere (wine keeps searching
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

// The one file FileTheLoaderTakes names, by its full path: the system's search (the program's
// folder, the system folders, and on some systems the current folder) plays no part. The altered
// search path looks for the library's own dependencies beside it.
ModuleHandle LoadLibraryFile(const std::string& fileName) {
  const std::optional<std::wstring> file = WideFileTheLoaderTakes(fileName);
  lastTriedFile = file ? ExactUtf8FromWide(*file).value_or(fileName) : fileName;
  if (!file) {
    lastLoadError = ERROR_INVALID_NAME;
    return nullptr;
  }
  const HMODULE module = LoadLibraryExW(file->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  lastLoadError = module == nullptr ? GetLastError() : ERROR_SUCCESS;
  return reinterpret_cast<ModuleHandle>(module);
}

std::string LastLoadError() {
  return SystemErrorText(lastLoadError, lastTriedFile);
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
