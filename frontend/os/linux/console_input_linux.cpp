#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "os/console_input.h"
#include "os/process_hygiene.h"

namespace varnel {

namespace {

// How often a wait for the operator looks for a stop signal: the signal handler restarts reads,
// so a blocking read would sleep through Ctrl-C.
constexpr int kSignalPollMilliseconds = 100;

}  // namespace

InputLines::Result ConsoleInputLines::ReadLine(std::string& line) {
  for (;;) {
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return Result::kLine;
    }
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, kSignalPollMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    char buffer[256];
    const ssize_t got = ready < 0 ? -1 : read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      // The end of input: a last line without its line end still counts.
      if (pending_.empty()) return Result::kEnd;
      line.swap(pending_);
      pending_.clear();
      return Result::kLine;
    }
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace varnel
