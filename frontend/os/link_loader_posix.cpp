#include <dlfcn.h>

#include "os/link_loader.h"

namespace varnel::link_loader {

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
