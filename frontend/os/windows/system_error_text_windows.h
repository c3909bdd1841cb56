#pragma once

#include <windows.h>

#include <string>

namespace varnel {

// The system's own text for a Windows error code in UTF-8, without its trailing line break;
// "error N" when the system has none. A text that speaks of a file ("Bad EXE format for %1.")
// names `fileName` where the system's text has its place for it.
std::string SystemErrorText(DWORD error, const std::string& fileName = std::string());

}  // namespace varnel
