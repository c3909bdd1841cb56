#include "os/link_loader.h"
#include "os/link_loader_internals.h"

namespace varnel::link_loader {

bool IsDefaultLinkLibrary(const std::string& fileName) {
  const std::string defaultName = DefaultLinkLibraryName();
  if (fileName == defaultName) return true;
  const std::optional<std::string> system = FoundBySearch(defaultName);
  if (!system) return false;
  // The loader searches for a name without a folder as it does for the default one.
  const std::optional<std::string> given =
      NamesAFolder(fileName) ? std::optional<std::string>(fileName) : FoundBySearch(fileName);
  return given && SameFile(*system, *given);
}

}  // namespace varnel::link_loader
