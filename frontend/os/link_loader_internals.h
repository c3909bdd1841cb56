#pragma once

#include <optional>
#include <string>

// What the platform's loader would take for a library name, and whether two paths are one file:
// the pieces that tell the system's own link library by its file. One version per platform, in
// linux/link_loader_linux.cpp and windows/link_loader_windows.cpp.
namespace varnel::link_loader {

// The file the loader takes for a name without a folder; none when it finds no such file.
std::optional<std::string> FoundBySearch(const std::string& name);

// Whether the name has a folder in it, so that the loader takes it as it stands and does not
// search for it.
bool NamesAFolder(const std::string& fileName);

// Whether both paths are the same file, however each is spelt.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace varnel::link_loader
