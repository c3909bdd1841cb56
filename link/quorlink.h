#pragma once

// The link library's whole outward face: plain C functions, exported by undecorated name. On
// Windows the module definition file lists them (with their ordinals); elsewhere they are the
// only symbols of default visibility.

#if defined(_WIN32)
#define QUORLINK_API
#else
#define QUORLINK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Finds the adapter, opens its two collections and resets it. 1 on success, else 0.
QUORLINK_API int DeviceIni(void);

// Sends nWriteLength bytes as 64-byte packets (a short tail filled with 0xFF). 1 on success.
QUORLINK_API int WriteBuffer(unsigned char* pData, int nWriteLength, int bReset);

// Reads nReadLength bytes (1 to 65536) as 64-byte packets into pData. pData on success, else
// null.
QUORLINK_API unsigned char* ReadBuffer(unsigned char* pData, int nReadLength, int bReset);

#ifdef __cplusplus
}
#endif
