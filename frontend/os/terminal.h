#pragma once

#include <cstdio>

namespace varnel {

// True when the stream writes to an interactive terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

}  // namespace varnel
