#pragma once

// The link library's whole outward face: plain C functions, exported by undecorated name. On
// Windows the module definition file lists them (with their ordinals); elsewhere they are the
// only symbols of default visibility. The calling convention is written out: a 32-bit Windows
// caller that assumed another one (stdcall) would unbalance its stack on every call. No C++
// exception ever leaves them.

#if defined(_WIN32)
#define QUORLINK_API
#define QUORLINK_CALL __cdecl
#else
#define QUORLINK_API __attribute__((visibility("default")))
#define QUORLINK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Finds the adapter, opens its two collections and resets it. 1 on success, else 0.
QUORLINK_API int QUORLINK_CALL DeviceIni(void);

// Sends nWriteLength bytes as 64-byte packets (a short tail filled with 0xFF). 1 on success.
QUORLINK_API int QUORLINK_CALL WriteBuffer(unsigned char* pData, int nWriteLength, int bReset);

// Reads nReadLength bytes (1 to 65536) as 64-byte packets into pData. pData on success, else
// null.
QUORLINK_API unsigned char* QUORLINK_CALL ReadBuffer(unsigned char* pData, int nReadLength,
                                                     int bReset);

#ifdef __cplusplus
}
#endif
