/*
 * Turns a signal number into text, testing SIGHUP only where the platform's <csignal> defines it.
 */
#include "job/signal_name.h"

#include <csignal>

namespace varnel {

std::string SignalName(int signal) {
#if defined(SIGHUP)
  if (signal == SIGHUP) return "SIGHUP";
#endif
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}

}  // namespace varnel
