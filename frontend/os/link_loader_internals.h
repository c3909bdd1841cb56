#pragma once

#include <optional>
#include <string>

// What the platform's loader takes for a library name, and whether two paths are one file: the
// pieces that tell the system's own link library by its file. One version per platform, in
// linux/link_loader_linux.cpp and windows/link_loader_windows.cpp.
namespace varnel::link_loader {

// The one file the loader takes for a link library name, spelt so that no search is left to
// make; none when the loader's search finds no such file. On Linux a name with a slash stands
// as it is and a bare name is searched for as dlopen does. On Windows a name with a folder is
// relative to the current folder, as on any command line, and a bare name lies in the program's
// own folder, never in the system's; either gets ".dll" when it has no extension, as
// LoadLibrary adds it. LoadLibraryFile loads exactly this file.
std::optional<std::string> FileTheLoaderTakes(const std::string& name);

// Whether both paths are the same file, however each is spelt.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace varnel::link_loader
