#pragma once

// Control and inspection of the fake link libraries (CMake targets fake_quorlink_recording,
// fake_quorlink_without_device_ini, fake_quorlink_without_write_buffer,
// fake_quorlink_without_read_buffer). Each is a real shared library named libquorlink.so in a
// folder of its own under the build's tests/frontend/fakes/, so that it never shadows the real
// one; load it by its full path (FrontEnd's library file, varnel-cli --link), or put its folder
// first in LD_LIBRARY_PATH for a program that uses the default name.
//
// The fake acts as a minimal adapter: a program header and the image packets after it are stored
// in a target memory (0xFF where nothing was programmed); a read command starts the read-back at
// its address, and every ReadBuffer call returns the next bytes of that memory. It records every
// call. It is never unloaded (linked with -z nodelete), so its memory and its records outlive
// the releases between job steps, as an adapter's memory does.
//
// In the same process, dlopen the fake's file and look these functions up with dlsym (or use
// FakeLinkClient in fake_link_client.h). Another process (varnel-cli) is scripted at load time by
// the environment variables below.

// Further environment at load, for a program that runs the fake in a process of its own:
// FAKE_QUORLINK_CALL_LOG names a file that gets a line for the load ("loaded") and for every
// entry-point call ("DeviceIni", "WriteBuffer", "ReadBuffer"); FAKE_QUORLINK_NODE names an
// existing file that the first DeviceIni opens for reading and writing and keeps open for good,
// as a real library keeps its adapter's nodes, so that a test can see what else lands in it.

#ifdef __cplusplus
extern "C" {
#endif

// Forgets every record, script and corruption, and erases the target memory.
void FakeLinkReset(void);

// Scripts, one character per call counted from the last reset: '1' the call succeeds, '0' it
// fails (DeviceIni returns 0, WriteBuffer 0, ReadBuffer null; a failed call changes nothing),
// 'x' it throws a C++ exception out of the entry point. Calls beyond the script succeed.
// Environment at load: FAKE_QUORLINK_DEVICE_INI, FAKE_QUORLINK_WRITES, FAKE_QUORLINK_READS.
void FakeLinkScriptDeviceIni(const char* script);
void FakeLinkScriptWrites(const char* script);
void FakeLinkScriptReads(const char* script);

// Every read-back of the byte at this address of the target memory comes back inverted
// (XOR 0xFF); each call adds an address, a negative one turns them all off. Environment at load:
// FAKE_QUORLINK_CORRUPT, a comma-separated list of addresses.
void FakeLinkCorruptReadBack(long long address);

int FakeLinkDeviceIniCalls(void);
// Every WriteBuffer call, failed ones included, in order.
int FakeLinkWriteCalls(void);
// Copies up to capacity bytes that call number index handed over; returns its nWriteLength.
int FakeLinkWriteCallData(int index, unsigned char* out, int capacity);
// 1 when call number index succeeded.
int FakeLinkWriteCallSucceeded(int index);
// Every ReadBuffer call, failed ones included.
int FakeLinkReadCalls(void);
int FakeLinkReadCallLength(int index);

#ifdef __cplusplus
}
#endif
