#pragma once

#include <windows.h>

#include <string>

namespace varnel {

// The system's own text for a Windows error code, without its trailing line break; "error N"
// when the system has none.
std::string SystemErrorText(DWORD error);

}  // namespace varnel
