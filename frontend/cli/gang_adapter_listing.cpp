/*
 * Gets the adapter IDs from a worker process by reading its output as gang protocol lines. The
 * loop waits briefly, checks for a stop signal, takes the new bytes and feeds each complete line
 * to Hear, which collects IDs and the result. It ends at the worker's end, a stop signal or too
 * long a silence. IDs are returned only after a result of zero; every other way out gives an exit
 * status without IDs.
 */
#include "cli/gang_adapter_listing.h"

#include <memory>

#include "cli/command_line.h"
#include "cli/gang_protocol.h"
#include "line_splitter.h"
#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "printable_text.h"
#include "report/job_outcome.h"

namespace varnel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds how late a stop signal or an expired silence limit is noticed while the worker is quiet.
constexpr auto kLookInterval = std::chrono::milliseconds(100);

// What the listing worker said so far.
struct Heard {
  std::vector<std::string> ids;
  std::optional<int> exitStatus;
};

void Hear(const std::string& line, Heard& heard, std::FILE* err) {
  const auto message = ParseGangLine(line);
  if (!message) {
    // The worker's own lines (why there is no adapter) and the library's messages.
    if (!line.empty()) std::fprintf(err, "%s\n", PrintableText(line).c_str());
    return;
  }
  // Other message kinds are ignored, and a second result would replace the first.
  if (message->kind == GangMessage::Kind::kAdapter) heard.ids.push_back(message->text);
  if (message->kind == GangMessage::Kind::kResult) heard.exitStatus = message->number;
}

// Leaves ids unset, which callers take as the sign to end with this exit status.
GangAdapterListing NoneToProgram(int exitStatus) {
  GangAdapterListing listing;
  listing.exitStatus = exitStatus;
  return listing;
}

}  // namespace

GangAdapterListing ListGangAdaptersThroughWorker(const std::string& linkLibraryFile,
                                                 std::chrono::milliseconds silenceLimit,
                                                 process::WorkerLauncher& launcher,
                                                 std::FILE* err) {
  std::vector<std::string> arguments{std::string(kGangWorkerOption) + "=" + kGangListerValue};
  if (!linkLibraryFile.empty()) arguments.insert(arguments.end(), {"--link", linkLibraryFile});
  std::string error;
  const std::unique_ptr<process::WorkerProcess> worker =
      process::WorkerProcess::Start(arguments, error, launcher);
  if (!worker) {
    std::fprintf(err, "varnel-cli: cannot list the adapters: %s\n", PrintableText(error).c_str());
    return NoneToProgram(kNoAdapter);
  }

  Heard heard;
  LineSplitter output;
  // The silence limit applies only after the first bytes; until then only a stop signal or the
  // worker's end leaves the loop.
  bool beganToSend = false;
  Clock::time_point lastHeard = Clock::now();
  for (;;) {
    process::WorkerProcess::AwaitOutput({worker.get()}, kLookInterval);
    if (const int signal = process::PendingStopSignal(); signal != 0) {
      worker->Kill();
      worker->Wait();
      return NoneToProgram(process::SignalExitStatus(signal));
    }
    bool ended = false;
    const std::string bytes = worker->TakeOutput(ended);
    const auto now = Clock::now();
    if (!bytes.empty()) {
      beganToSend = true;
      lastHeard = now;
    }
    output.Add(bytes);
    std::string line;
    while (output.NextLine(line)) Hear(line, heard, err);
    if (ended) {
      // A last line without a line end still counts, since it may hold the result.
      if (output.TakeUnendedLine(line)) Hear(line, heard, err);
      break;
    }
    // Any bytes restart the limit, even an incomplete line. With a limit of 30 s and the last
    // bytes at 12 s, the worker is killed at the first look after 42 s.
    if (beganToSend && now - lastHeard > silenceLimit) {
      worker->Kill();
      worker->Wait();
      std::fprintf(err,
                   "varnel-cli: the link library did not answer within %lld s while listing the "
                   "adapters: the listing was ended\n",
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::seconds>(silenceLimit).count()));
      return NoneToProgram(kNoAdapter);
    }
  }
  const int workerExit = worker->Wait();
  // The worker's own exit status does not replace the result message: even an exit with 0 counts
  // as failure without one, and IDs already heard are dropped.
  if (!heard.exitStatus) {
    std::fprintf(err, "varnel-cli: listing the adapters ended without a result (exit status %d)\n",
                 workerExit);
    return NoneToProgram(kNoAdapter);
  }
  if (*heard.exitStatus != 0) return NoneToProgram(*heard.exitStatus);
  GangAdapterListing listing;
  // A zero result without any adapter message gives an empty list, which is still a set value,
  // unlike NoneToProgram's.
  listing.ids = std::move(heard.ids);
  return listing;
}

}  // namespace varnel::cli
