#pragma once

#include <string>

namespace varnel {

// "SIGHUP", "SIGINT" or "SIGTERM" for the signals that stop a job; "signal N" for any other
// number, as the lines and the log name the signal that interrupted a job.
std::string SignalName(int signal);

}  // namespace varnel
