// A link library that misbehaves inside an export, as a broken or foreign Quorlink.dll might:
// built with MISBEHAVING_LINK_FAULTS, WriteBuffer writes through a null pointer; built with
// MISBEHAVING_LINK_HANGS, it names no adapters and DeviceIni never returns.
#include <windows.h>

extern "C" {

#if defined(MISBEHAVING_LINK_HANGS)

__declspec(dllexport) int __cdecl DeviceIni() {
  Sleep(INFINITE);
  return 0;
}

#else

__declspec(dllexport) int __cdecl DeviceIni() {
  return 1;
}

#endif

__declspec(dllexport) int __cdecl WriteBuffer(unsigned char*, int, int) {
#if defined(MISBEHAVING_LINK_FAULTS)
  *static_cast<volatile int*>(nullptr) = 1;
#endif
  return 1;
}

__declspec(dllexport) unsigned char* __cdecl ReadBuffer(unsigned char* data, int, int) {
  return data;
}

}  // extern "C"
