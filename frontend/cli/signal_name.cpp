/*
 * Names the stop signals for messages; another number becomes text such as "signal 9". SIGHUP is
 * compared only where the platform defines it.
 */
#include "cli/signal_name.h"

#include <csignal>

namespace varnel::cli {

std::string SignalName(int signal) {
#if defined(SIGHUP)
  if (signal == SIGHUP) return "SIGHUP";
#endif
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}

}  // namespace varnel::cli
