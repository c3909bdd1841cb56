/*
 * Starts a worker process that lists the adapters and gathers what it says until its output ends.
 * Each turn of the loop waits for output, refreshes the display, looks for a stop and then feeds
 * the new bytes through a LineSplitter to Hear, which sorts the lines into Heard. The result
 * message, not the end of the process, decides whether the IDs are used. Every way out after the
 * start waits for the worker, after a kill if it was still running.
 */
#include "gang/gang_adapter_listing.h"

#include <memory>

#include "gang/gang_protocol.h"
#include "gang/gang_worker_command.h"
#include "line_splitter.h"
#include "os/signal_exit_status.h"
#include "printable_text.h"
#include "report/job_outcome.h"

namespace varnel::gang {

namespace {

using Clock = std::chrono::steady_clock;

// What the listing worker said so far.
struct Heard {
  std::vector<std::string> ids;
  // Empty until a result message arrives, which keeps "no result" apart from a result of 0.
  std::optional<int> exitStatus;
  std::vector<std::string> otherLines;
};

// Lines that do not parse as protocol are kept for display, except empty ones; messages of other
// kinds are dropped. A second result would replace the first.
void Hear(const std::string& line, Heard& heard) {
  const auto message = ParseGangLine(line);
  if (!message) {
    // The worker's own lines (why there is no adapter) and the library's messages.
    if (!line.empty()) heard.otherLines.push_back(PrintableText(line));
    return;
  }
  if (message->kind == GangMessage::Kind::kAdapter) heard.ids.push_back(message->text);
  if (message->kind == GangMessage::Kind::kResult) heard.exitStatus = message->number;
}

// Moves the other lines out of `heard`, so it must not be used afterwards. The ids stay unset even
// if some adapters had been heard.
GangAdapterListing NoneToProgram(int exitStatus, Heard& heard, std::string failure = "") {
  GangAdapterListing listing;
  listing.exitStatus = exitStatus;
  listing.workerLines = std::move(heard.otherLines);
  listing.failure = std::move(failure);
  return listing;
}

}  // namespace

GangAdapterListing ListGangAdaptersThroughWorker(const std::string& linkLibraryFile,
                                                 const GangSetup& setup,
                                                 const std::function<void()>& refresh) {
  Heard heard;
  std::string error;
  const std::unique_ptr<process::WorkerProcess> worker =
      process::WorkerProcess::Start(GangListerArguments(linkLibraryFile), error, *setup.launcher);
  if (!worker) {
    return NoneToProgram(kNoAdapter, heard, "cannot list the adapters: " + PrintableText(error));
  }

  LineSplitter output;
  bool beganToSend = false;
  Clock::time_point lastHeard = Clock::now();
  for (;;) {
    process::WorkerProcess::AwaitOutput({worker.get()}, setup.lookInterval);
    if (refresh) refresh();
    // Looked at before the output is taken, so a stop wins over a listing that completes in the
    // same turn. Lines heard in earlier turns are still handed back.
    if (const int signal = setup.pendingStop(); signal != 0) {
      worker->Kill();
      worker->Wait();
      return NoneToProgram(process::SignalExitStatus(signal), heard);
    }
    bool ended = false;
    const std::string bytes = worker->TakeOutput(ended);
    const auto now = Clock::now();
    if (!bytes.empty()) {
      beganToSend = true;
      lastHeard = now;
    }
    // Bytes may stop in the middle of a line; the splitter is kept outside the loop so that the
    // rest can join it in a later turn.
    output.Add(bytes);
    std::string line;
    while (output.NextLine(line)) Hear(line, heard);
    // Tested only after the bytes were added, since the last output can come together with the
    // end. A final line without a newline is heard too, so a worker's last words are not lost.
    if (ended) {
      if (output.TakeUnendedLine(line)) Hear(line, heard);
      break;
    }
    if (beganToSend && now - lastHeard > setup.silenceLimit) {
      worker->Kill();
      worker->Wait();
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(setup.silenceLimit).count();
      return NoneToProgram(kNoAdapter, heard,
                           "the link library did not answer within " + std::to_string(seconds) +
                               " s while listing the adapters: the listing was ended");
    }
  }
  const int workerExit = worker->Wait();
  // The process's own exit status serves only for this text; even a 0 does not stand in for the
  // missing result message.
  if (!heard.exitStatus) {
    return NoneToProgram(kNoAdapter, heard,
                         "listing the adapters ended without a result (exit status " +
                             std::to_string(workerExit) + ")");
  }
  // No failure text here: the worker gave a result itself, and its lines go along.
  if (*heard.exitStatus != 0) return NoneToProgram(*heard.exitStatus, heard);
  GangAdapterListing listing;
  // Set even when no adapter was named, so a result of 0 gives an empty list and not an absent
  // one.
  listing.ids = std::move(heard.ids);
  listing.workerLines = std::move(heard.otherLines);
  return listing;
}

}  // namespace varnel::gang
