#pragma once

#include <string>

// The platform's dynamic loading, as the link binding needs it. One file per platform implements
// it: linux/link_loader_linux.cpp (dlopen) and windows/link_loader_windows.cpp (LoadLibraryExW).
namespace varnel::link_loader {

using ModuleHandle = void*;

// The file name of the link library as the ordinary library search finds it next to the programs.
std::string DefaultLinkLibraryName();

// True when fileName names the very file that loading DefaultLinkLibraryName() takes, however
// it is spelt (another path to it, a link to it; any case on Windows): the system's own link
// library, which drives the system's adapter. Looks at files only; loads nothing.
bool IsDefaultLinkLibrary(const std::string& fileName);

// Called once at program start, before any library is loaded. On Windows it takes the current
// directory out of the library search order, so that a planted library there is never loaded.
void SecureLibrarySearchPath();

// Adds one load of the library; null when it cannot be found or loaded.
ModuleHandle LoadLibraryFile(const std::string& fileName);
// The loader's own words for why the last LoadLibraryFile gave null (missing file, not a
// library, a dependency missing); call it right after that failure.
std::string LastLoadError();
// Null when the module has no entry point of that name.
void* FindEntryPoint(ModuleHandle module, const char* name);
// Gives back one load; the library is unloaded once every load has been given back.
void ReleaseLibraryLoad(ModuleHandle module);

// Runs body(context) and reports whether it returned normally. Whatever the call raised is
// swallowed and reported as false; which kinds of errors that covers is the platform's (see the
// implementation file).
bool CallSwallowingErrors(void (*body)(void* context), void* context) noexcept;

}  // namespace varnel::link_loader
