#include "os/link_loader.h"
#include "os/link_loader_internals.h"

namespace varnel::link_loader {

// Both names are resolved as the loader resolves them, so the file judged here is the file that
// loading the name takes.
bool IsDefaultLinkLibrary(const std::string& fileName) {
  const std::string defaultName = DefaultLinkLibraryName();
  if (fileName == defaultName) return true;
  const std::optional<std::string> system = FileTheLoaderTakes(defaultName);
  const std::optional<std::string> given = FileTheLoaderTakes(fileName);
  return system && given && SameFile(*system, *given);
}

}  // namespace varnel::link_loader
