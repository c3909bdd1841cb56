#pragma once

// What both programs do at the start of main so that nothing they print ends up where it does
// not belong, and a stop request ends a job cleanly. One file per platform implements it:
// linux/process_hygiene_linux.cpp and windows/process_hygiene_windows.cpp.
#include <string>

namespace varnel::process {

// Opens the null device onto each of the standard descriptors 0-2 that is closed, so that no file
// or device the program opens later (an adapter node) can take that number and receive the
// program's text. Call it first thing in main, before anything opens a file.
void KeepStandardDescriptorsOpen();

// A reader that goes away (a closed pipe) makes writes fail instead of ending the process, so a
// job is never cut short by its output.
void IgnoreBrokenPipes();

// SIGHUP (POSIX: the terminal closed), SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on a Windows
// console) no longer end the process at once: they are noted, and the job's message pump asks
// PendingStopSignal. A second one while the first is pending ends the process as the signal would.
void CatchStopSignals();

// After this, a stop signal that arrives while one is pending is the same stop, not a fatal
// second one. For a gang's worker: a stop sent to every process at once (pkill, a service
// manager) reaches it directly and again through its gang, and its job must still end cleanly.
void TakeRepeatedStopSignalsAsOne();

// A console program has nobody to click a box away. On Windows the system's error boxes are
// turned off for the process (a missing disk, a library that cannot be loaded, a crash), and a
// fault that nothing handles (an access violation inside the link library) ends the process
// with a line on standard error that says the job ended early and names the module it happened
// in, and with `exitStatus`. Elsewhere a fault ends the process by its signal, with no box.
void EndFaultsWithoutABox(const char* programName, int exitStatus);

// What a process that such a fault ends still does first, told the fault in UTF-8 ("access
// violation (exception 0xC0000005) in C:\\bench\\Quorlink.dll"): set while a job runs, so that the
// job's log line is written when the process can still write it; null clears it. It runs on the
// faulted thread with the process in an unknown state, so it does only what it must.
using FaultLastWords = void (*)(void* context, const std::string& fault);
void SetFaultLastWords(FaultLastWords words, void* context);

// The signal that asked the job to stop (SIGHUP, SIGINT or SIGTERM), or 0.
int PendingStopSignal();

}  // namespace varnel::process
