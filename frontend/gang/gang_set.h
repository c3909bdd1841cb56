#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gang/gang_chip_result.h"
#include "gang/gang_rows.h"
#include "os/append_log.h"
#include "os/process_hygiene.h"
#include "os/worker_process.h"
#include "report/job_log_line.h"

// One set of a gang: a chip on every adapter at once, each job in a worker process of its own
// (os/worker_process.h) that reports by the gang protocol (gang/gang_protocol.h).
namespace varnel::gang {

struct GangSetup {
  std::vector<std::string> adapterIds;  // in port order
  // The worker's arguments beside its set and adapter: the options and the image, after "--".
  std::vector<std::string> jobArguments;
  // Options for one adapter's worker alone, in adapterIds' order (its serial number); empty: none.
  std::vector<std::vector<std::string>> adapterOptions;
  // The serial number reserved for each adapter's chip, in adapterIds' order; empty: none. The
  // line the gang writes for a chip whose worker gave none carries it too.
  std::vector<uint64_t> adapterSerials;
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
  // How often the workers are looked at (and the rows refreshed) while none of them writes. A
  // window that handles its messages at every look wants it short.
  std::chrono::milliseconds lookInterval = std::chrono::milliseconds(100);
  // Asked at every look: a stop signal (SIGHUP, SIGINT, SIGTERM) to pass on to every worker, or 0.
  // A console's pending stop signal; a window's close request.
  std::function<int()> pendingStop = process::PendingStopSignal;
  // Starts the workers: this program's own processes, a program beside it, or a test's stand-ins.
  process::WorkerLauncher* launcher = &process::SystemWorkerLauncher();
};

struct GangSetResult {
  std::vector<GangChipResult> chips;  // in the order of GangSetup::adapterIds
  int stopSignal = 0;                 // the stop signal that arrived during the set, or 0
};

// Runs set number `set`, shows its rows on `rows` and logs a line per adapter; returns once every
// worker has ended.
GangSetResult RunGangSet(const GangSetup& setup, int set, GangRows& rows);

// "virtual-2  verify-false  Verify false! 1 — First difference at address 0x000064: ...": the
// ID padded to idWidth.
std::string GangResultLine(const GangChipResult& chip, size_t idWidth);

// The gang's exit status: 128 + the signal after a stop signal; 0 when every chip passed; the
// status all chips share when they failed the same way; else 1, a failed chip.
int GangExitStatus(const GangSetResult& result);

}  // namespace varnel::gang
