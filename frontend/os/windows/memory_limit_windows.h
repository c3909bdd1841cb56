#pragma once

#include <windows.h>

#include <cstdint>

namespace varnel {

// Half of what this process can hold: of the computer's memory, and of the process's own user
// address space (2 GiB for most 32-bit programs), whichever is less.
int64_t HalfOfMemory(const MEMORYSTATUSEX& memory);

}  // namespace varnel
