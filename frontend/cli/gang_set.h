#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "os/append_log.h"
#include "os/worker_process.h"
#include "report/job_log_line.h"

// One set of a gang: a chip on every adapter at once, each job in a worker process of its own
// (os/worker_process.h) that reports by the gang protocol (cli/gang_protocol.h).
namespace varnel::cli {

// What one adapter's chip came to.
struct GangChipResult {
  std::string adapterId;
  int exitStatus = 1;  // what the job alone would have exited with
  // The log's word ("verify-false"); "ended-early" for a worker lost on the way, "not-started"
  // for one that could not be started or refused the image.
  std::string outcomeName;
  std::string shortText;  // "Verify false! 1"
  // The first difference and what went wrong, as the job alone prints them.
  std::vector<std::string> explanations;
  // Lines on the worker's output that are not of the protocol (a link library's message).
  std::vector<std::string> notes;
  std::optional<std::string> haltReason;  // the series cannot go on ("the log cannot be written")
  bool logged = false;                    // its log line was made (written, with a log)

  bool Passed() const { return exitStatus == 0; }
};

struct GangSetup {
  std::vector<std::string> adapterIds;  // in port order
  // The worker's arguments beside its set and adapter: the options and the image, after "--".
  std::vector<std::string> jobArguments;
  // Options for one adapter's worker alone, in adapterIds' order (its serial number); empty: none.
  std::vector<std::vector<std::string>> adapterOptions;
  // The serial number reserved for each adapter's chip, in adapterIds' order; empty: none. The
  // line the gang writes for a chip whose worker gave none carries it too.
  std::vector<uint64_t> adapterSerials;
  std::FILE* out = stdout;
  bool liveRows = false;  // redraw the rows in place: `out` takes cursor moves
  // The gang is the only writer of the set's log lines: each worker's own line, which it sends
  // by the protocol, and for a chip whose worker gave none (it could not start, refused the
  // image, died or went silent) one the gang makes. Null: no log.
  AppendLog* log = nullptr;
  std::string logFileName;  // as it was given, for the message when a line cannot be written
  JobLogFacts logFacts;     // all but the set's number
  // A worker that says nothing for this long once it has begun to send (a sign of life comes
  // every second; loading the image comes first and may take longer) is hung: it is ended and
  // its chip failed.
  std::chrono::milliseconds silenceLimit = std::chrono::seconds(30);
  // How long a worker may take to stop its job after a stop signal was passed on.
  std::chrono::milliseconds stopGrace = std::chrono::seconds(10);
  // Starts the workers: this program's own processes, or a test's stand-ins.
  process::WorkerLauncher* launcher = &process::SystemWorkerLauncher();
};

struct GangSetResult {
  std::vector<GangChipResult> chips;  // in the order of GangSetup::adapterIds
  int stopSignal = 0;                 // the stop signal that arrived during the set, or 0
};

// Runs set number `set`, shows its rows and logs a line per adapter; returns once every worker
// has ended.
GangSetResult RunGangSet(const GangSetup& setup, int set);

// "virtual-2  verify-false  Verify false! 1 — First difference at address 0x000064: ...": the
// ID padded to idWidth.
std::string GangResultLine(const GangChipResult& chip, size_t idWidth);

// The gang's exit status: 128 + the signal after a stop signal; 0 when every chip passed; the
// status all chips share when they failed the same way; else 1, a failed chip.
int GangExitStatus(const GangSetResult& result);

}  // namespace varnel::cli
