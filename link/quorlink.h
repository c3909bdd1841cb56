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

// Several adapters
//
// Every attached adapter has an ID that names the USB port it is plugged into, so it stays the
// same across replugs and reboots and can be written on the socket: on Linux the port path of
// the USB device (e.g. "1-1.2"), on Windows the location of the USB device (e.g. "14.0-2.1": the
// host controller's PCI device and function, then the ports from the root hub down); a Linux
// HID device not on USB (uhid) has its parent folder's name and its physical path instead. IDs
// are made of letters, digits, '.', '_' and '-'. An adapter whose place Windows does not tell
// (wine tells none) has its device's instance ID instead, e.g.
// "HID_VID_1130_PID_0202_0_0000_0_1", so that no two adapters share an ID. DeviceIni takes the
// first adapter in the order the system lists its collections, which need not be the first ID
// listed; DeviceIniById opens a named one. The two channels are library-wide, so one process
// works with one adapter at a time: programming several at once takes one process per adapter. Both
// functions below came after the first three (ordinals 4 and 5); a caller looks them up at run time
// and, when a library lacks them, works with DeviceIni on the first adapter.

// Writes the IDs of the attached adapters into buffer, in port order ("1-1.2" before "1-1.10"),
// each ended by a NUL, and an empty string after the last (so two NULs end the list, and an
// empty list is one NUL). Returns the bytes the whole list takes, that last NUL included; the
// list is written only when that is at most bufferSize, otherwise buffer holds an empty list
// (when bufferSize is at least 1) and the caller asks again with a larger buffer. A null buffer
// with bufferSize 0 asks for the size alone. -1 when bufferSize is negative, buffer is null with
// a nonzero bufferSize, or the system gives no listing. Opens no adapter, shows no message and
// leaves the channels as they are.
QUORLINK_API int QUORLINK_CALL ListAdapterIds(char* buffer, int bufferSize);

// DeviceIni for the adapter with the given ID: discovery limited to that adapter's collections
// (no other adapter's is opened), then a reset. 1 on success. 0 when no adapter with that ID
// is attached (or adapterId is null or empty), with no message, as DeviceIni without an adapter;
// 0 after "Reset device failed." when the reset cannot be sent. Whatever an earlier DeviceIni or
// DeviceIniById opened is closed first, also when this one fails.
QUORLINK_API int QUORLINK_CALL DeviceIniById(const char* adapterId);

// Why the last DeviceIni or DeviceIniById of this process returned 0, which a 0 alone cannot tell
// the caller: one of the values below; QUORLINK_INI_SUCCEEDED after a call that succeeded and
// before the first. Added after the others (ordinal 6): a caller looks it up at run time and,
// when a library lacks it, cannot tell the three apart.
enum {
  QUORLINK_INI_SUCCEEDED = 0,
  // No adapter (with that ID) is listed by the system, or its listing cannot be had.
  QUORLINK_INI_NO_ADAPTER = 1,
  // The adapter is listed, but the system refused to open one of its collections (no access
  // rights to the node, or another program holds it).
  QUORLINK_INI_ADAPTER_NOT_OPENED = 2,
  // Both collections were opened, but the reset could not be sent ("Reset device failed.").
  QUORLINK_INI_RESET_REFUSED = 3
};
QUORLINK_API int QUORLINK_CALL DeviceIniFailure(void);

#ifdef __cplusplus
}
#endif
