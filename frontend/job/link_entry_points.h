#pragma once

// The link library's exported functions as the front end calls them, looked up by name at run
// time: plain C calls (__cdecl on Windows, whatever the compiler's default).
#if defined(_WIN32)
#define VARNEL_CDECL __cdecl
#else
#define VARNEL_CDECL
#endif

namespace varnel {

using DeviceIniFunction = int(VARNEL_CDECL*)();
using WriteBufferFunction = int(VARNEL_CDECL*)(unsigned char* pData, int nWriteLength, int bReset);
using ReadBufferFunction = unsigned char*(VARNEL_CDECL*)(unsigned char* pData, int nReadLength,
                                                         int bReset);
using ListAdapterIdsFunction = int(VARNEL_CDECL*)(char* buffer, int bufferSize);
using DeviceIniByIdFunction = int(VARNEL_CDECL*)(const char* adapterId);
using DeviceIniFailureFunction = int(VARNEL_CDECL*)();

// DeviceIniFailure's answers.
inline constexpr int kIniNoAdapter = 1;
inline constexpr int kIniAdapterNotOpened = 2;
inline constexpr int kIniResetRefused = 3;

}  // namespace varnel
