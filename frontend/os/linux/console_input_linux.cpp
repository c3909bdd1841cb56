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
    if (lines_.NextLine(line)) return Result::kLine;
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, kSignalPollMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    char buffer[256];
    const ssize_t got = ready < 0 ? -1 : read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return lines_.TakeUnendedLine(line) ? Result::kLine : Result::kEnd;
    lines_.Add(buffer, static_cast<size_t>(got));
  }
}

}  // namespace varnel
