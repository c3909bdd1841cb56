#pragma once

// How a program that a signal ended exits, as the shells report it: 128 + the signal's number
// (130 for SIGINT). varnel-cli exits so after a stop signal, and a gang reads its workers' exits
// so.
namespace varnel::process {

constexpr int kSignalExitBase = 128;

constexpr int SignalExitStatus(int signal) {
  return kSignalExitBase + signal;
}

// The signal an exit status tells of, or 0 for an ordinary exit.
constexpr int SignalOfExitStatus(int exitStatus) {
  return exitStatus > kSignalExitBase ? exitStatus - kSignalExitBase : 0;
}

}  // namespace varnel::process
