#include <dlfcn.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "os/link_loader.h"
#include "os/link_loader_internals.h"

namespace varnel::link_loader {

namespace {

// The file dlopen takes for a name without a slash: the first folder of this program's search
// order (LD_LIBRARY_PATH, its run path, the system folders, as the loader itself lists them)
// that holds a regular file of that name.
std::optional<std::string> FoundBySearch(const std::string& name) {
  void* program = dlopen(nullptr, RTLD_LAZY);
  if (program == nullptr) return std::nullopt;
  std::optional<std::string> found;
  Dl_serinfo size;
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<char> buffer(size.dls_size);  // new'd storage, aligned for Dl_serinfo
    auto* folders = reinterpret_cast<Dl_serinfo*>(buffer.data());
    folders->dls_size = size.dls_size;
    folders->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, folders) == 0) {
      for (unsigned int i = 0; i < folders->dls_cnt && !found; ++i) {
        const std::string path = std::string(folders->dls_serpath[i].dls_name) + "/" + name;
        struct stat status;
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) found = path;
      }
    }
  }
  dlclose(program);
  return found;
}

bool NamesAFolder(const std::string& fileName) {
  return fileName.find('/') != std::string::npos;
}

}  // namespace

std::optional<std::string> FileTheLoaderTakes(const std::string& name) {
  return NamesAFolder(name) ? std::optional<std::string>(name) : FoundBySearch(name);
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string DefaultLinkLibraryName() {
  return "libquorlink.so";
}

// dlopen never searches the current directory for a bare file name (only an empty entry in
// LD_LIBRARY_PATH would make it), so there is nothing to take out of the search order here.
void SecureLibrarySearchPath() {}

ModuleHandle LoadLibraryFile(const std::string& fileName) {
  return dlopen(fileName.c_str(), RTLD_NOW);
}

std::string LastLoadError() {
  const char* reason = dlerror();
  return reason == nullptr ? "the library could not be loaded" : reason;
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
  return dlsym(module, name);
}

void ReleaseLibraryLoad(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

// On Linux "raised" means a C++ exception that the library lets out of its C entry point; the
// catch below covers every one of them. Signals (a crash inside the library) are not errors the
// call raises and are deliberately not caught: the process ends as it would anywhere else.
bool CallSwallowingErrors(void (*body)(void* context), void* context) noexcept {
  try {
    body(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace varnel::link_loader
