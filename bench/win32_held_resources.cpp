/*
 * Takes one reading of the resources the process holds: working set, handles, GDI objects and USER
 * objects. Each count comes from a direct system call first; a result of 0 is taken as no answer,
 * and a walk over handles, GDI entries or windows replaces it. Call it on the thread that owns the
 * windows, because the window walk covers the calling thread alone.
 */
#include "win32_held_resources.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {
namespace {

template <typename Function>
Function Lookup(const char* module, const char* name) {
  // Resolving at run time turns an absent function into a null pointer the callers test, instead
  // of a program that fails to load. The module is not released, which keeps the returned pointer
  // valid for the callers' static variables.
  HMODULE loaded = LoadLibraryA(module);
  if (loaded == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

double WorkingSetKiB() {
  // PROCESS_MEMORY_COUNTERS up to the working set, the only field read.
  struct MemoryCounters {
    DWORD cb;
    DWORD pageFaultCount;
    SIZE_T peakWorkingSetSize;
    SIZE_T workingSetSize;
    // Pads the structure to the full size of PROCESS_MEMORY_COUNTERS, as the size is passed to the
    // call.
    SIZE_T rest[6];
  };
  using MemoryInfo = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);
  static const auto memoryInfo = Lookup<MemoryInfo>("psapi.dll", "GetProcessMemoryInfo");
  MemoryCounters counters = {};
  counters.cb = sizeof counters;
  if (memoryInfo == nullptr || !memoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    return 0;
  }
  return static_cast<double>(counters.workingSetSize) / 1024;
}

// The system's list of every open handle (SystemHandleInformation): each entry begins with its
// process's id, of which the low 16 bits are given on every version.
long HandlesInSystemList() {
  using QuerySystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  static const auto query = Lookup<QuerySystem>("ntdll.dll", "NtQuerySystemInformation");
  if (query == nullptr) return 0;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  struct Entry {
    ULONG owner;
    BYTE type;
    BYTE flags;
    USHORT value;
    void* object;
    ULONG access;
  };
  std::vector<std::uint8_t> buffer(1 << 16);
  LONG status;
  ULONG needed = 0;
  // The list covers the whole system and can grow between two calls, so the buffer doubles from 64
  // KiB until the call stops reporting a length mismatch.
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status < 0) return 0;
  ULONG count;
  std::memcpy(&count, buffer.data(), sizeof count);
  // The count is 4 bytes, but the entries are aligned for a pointer: in a 64-bit process they
  // start at byte 8, not 4.
  const std::uint8_t* entries = buffer.data() + sizeof(void*);
  const ULONG self = GetCurrentProcessId() & 0xFFFF;
  long own = 0;
  for (ULONG i = 0; i < count; ++i) {
    Entry entry;
    std::memcpy(&entry, entries + i * sizeof(Entry), sizeof entry);
    if ((entry.owner & 0xFFFF) == self) ++own;
  }
  return own;
}

// The GDI handle table the process environment block points to: an entry in use has a type.
long ObjectsInGdiTable() {
  struct BasicInformation {
    LONG exitStatus;
    std::uint8_t* peb;
    ULONG_PTR rest[4];
  };
  using QueryProcess = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
  static const auto query = Lookup<QueryProcess>("ntdll.dll", "NtQueryInformationProcess");
  BasicInformation basic = {};
  // Class 0 asks for the basic process information, which holds the address of the process
  // environment block.
  if (query == nullptr || query(GetCurrentProcess(), 0, &basic, sizeof basic, nullptr) < 0) {
    return 0;
  }
  // The table pointer's offset in the block depends on the pointer width.
  constexpr std::size_t kTableInPeb = sizeof(void*) == 8 ? 0xF8 : 0x94;
  struct Entry {
    void* object;
    ULONG owner;
    USHORT unique;
    BYTE type;
    BYTE flags;
    void* user;
  };
  const Entry* table;
  std::memcpy(&table, basic.peb + kTableInPeb, sizeof table);
  if (table == nullptr) return 0;
  constexpr int kEntries = 0x10000;
  long used = 0;
  for (int i = 0; i < kEntries; ++i) {
    if (table[i].type != 0) ++used;
  }
  return used;
}

// The parameter carries the address of the caller's counter, and returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(window, CountWindow, count);
  return TRUE;
}

long ThreadWindows() {
  long count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

HeldResources Win32HeldResources() {
  HeldResources held;
  held.memoryKiB = WorkingSetKiB();

  using HandleCount = BOOL(WINAPI*)(HANDLE, PDWORD);
  static const auto handleCount = Lookup<HandleCount>("kernel32.dll", "GetProcessHandleCount");
  DWORD handles = 0;
  // If the call is absent or fails, handles stays 0 and the system list is counted instead.
  if (handleCount != nullptr) handleCount(GetCurrentProcess(), &handles);
  held.counts.emplace_back("handles",
                           handles != 0 ? static_cast<long>(handles) : HandlesInSystemList());

  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  held.counts.emplace_back("GDI objects", gdi != 0 ? static_cast<long>(gdi) : ObjectsInGdiTable());
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (user != 0) {
    held.counts.emplace_back("USER objects", static_cast<long>(user));
  } else {
    // The different name keeps a window count from passing for a USER object count:
    // ShiftRecord::CountsSteady compares names too, so a switch between the two during a shift
    // shows as unsteady.
    held.counts.emplace_back("windows", ThreadWindows());
  }
  return held;
}

}  // namespace bench
