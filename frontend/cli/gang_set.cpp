/*
 * Runs one set by starting a worker process per adapter and then polling them all from a single
 * loop until none is left running. Bytes from a worker are cut into lines, parsed as protocol
 * messages and gathered in that adapter's RunningChip, while steps and percentages go on to the
 * board. A chip gets its outcome from the worker's result line or, failing that, from
 * EndWithoutResult. One index ties together an adapter's ID, options, board row and result, so the
 * order of adapterIds must hold throughout. The remaining functions turn the finished results into
 * a printed line and an exit status.
 */
#include "cli/gang_set.h"

#include <memory>

#include "cli/adapter_id_column.h"
#include "cli/command_line.h"
#include "cli/gang_board.h"
#include "cli/gang_protocol.h"
#include "job/job_report.h"
#include "job/outcome_texts.h"
#include "line_splitter.h"
#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "os/worker_process.h"
#include "printable_text.h"

namespace varnel::cli {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = GangMessage::Kind;

// RunGangSet looks for stop signals and overdue workers between waits of this length, so it also
// sets how promptly it reacts to them.
constexpr auto kLookInterval = std::chrono::milliseconds(100);

// One adapter's worker while the set runs.
struct RunningChip {
  GangChipResult result;
  std::unique_ptr<process::WorkerProcess> worker;
  LineSplitter output;
  std::string step;
  int percent = 0;
  // Tells a worker that finished its job from one that merely exited: without it the process's
  // exit status is used as text in the explanation, not as the chip's outcome.
  bool resultHeard = false;
  // Also set for a worker that never started. Its pointer is null, so code that uses the worker
  // has to test this first.
  bool done = false;
  // Moved forward by any bytes at all, even half a line or text outside the protocol.
  Clock::time_point lastHeard = Clock::now();
};

// Each step goes to the board as it comes, so that rows printed per step miss none.
void Hear(RunningChip& chip, const std::string& line, GangBoard& board, size_t row) {
  const auto message = ParseGangLine(line);
  if (!message) {
    // Text outside the protocol is kept rather than treated as a failure, and made printable
    // because it can come from anywhere in the worker process.
    if (!line.empty()) chip.result.notes.push_back(PrintableText(line));
    return;
  }
  switch (message->kind) {
    case Kind::kStep:
      chip.step = message->text;
      // A new step keeps the last percentage: a step that arrives at 40 is shown with 40 until the
      // next percent message.
      board.Show(row, chip.step, chip.percent);
      break;
    case Kind::kPercent:
      chip.percent = message->number;
      board.Show(row, chip.step, chip.percent);
      break;
    // Nothing to store: RunGangSet has already moved lastHeard forward for the bytes that carried
    // this line.
    case Kind::kAlive:
      break;
    case Kind::kDetail:
    // Details and problems share one list, so they are printed in the order the worker sent them.
    case Kind::kProblem:
      chip.result.explanations.push_back(message->text);
      break;
    case Kind::kHalt:
      chip.result.haltReason = message->text;
      break;
    case Kind::kResult:
      chip.resultHeard = true;
      chip.result.exitStatus = message->number;
      chip.result.outcomeName = message->name;
      chip.result.shortText = message->text;
      break;
  }
}

void HearOutput(RunningChip& chip, const std::string& bytes, bool ended, GangBoard& board,
                size_t row) {
  chip.output.Add(bytes);
  std::string line;
  while (chip.output.NextLine(line)) Hear(chip, line, board, row);
  // Text without a line end is taken only once the worker has ended; before that the rest of the
  // line may still be on its way.
  if (ended && chip.output.TakeUnendedLine(line)) Hear(chip, line, board, row);
}

// A worker that ended without its result line: the chip fails; a stop passed on is what the
// job alone would have said about it, anything else is an early end.
void EndWithoutResult(RunningChip& chip, const std::string& why, int stopSignal) {
  GangChipResult& result = chip.result;
  if (stopSignal != 0) {
    JobReport interrupted;
    // A report holding nothing but the signal is enough for the shared outcome texts to word this
    // chip as an interrupted job. The reason in why is not used on this path.
    interrupted.interruptedBySignal = stopSignal;
    result.exitStatus = process::SignalExitStatus(stopSignal);
    result.outcomeName = TextOf(interrupted.outcome()).name;
    result.shortText = OutcomeShortText(interrupted);
    for (std::string& line : OutcomeProblems(interrupted, "")) {
      // Appended, so explanations the worker sent before it was lost stay in front.
      result.explanations.push_back(std::move(line));
    }
    return;
  }
  result.exitStatus = 1;
  result.outcomeName = kEndedEarlyName;
  result.shortText = kEndedEarlyShortText;
  result.explanations.push_back(why + ": the chip may be partly programmed");
}

std::string ExitText(int exitStatus) {
  if (const int signal = process::SignalOfExitStatus(exitStatus); signal != 0) {
    return "ended by signal " + std::to_string(signal);
  }
  return "exit status " + std::to_string(exitStatus);
}

std::vector<std::string> WorkerArguments(const GangSetup& setup, int set, size_t adapter) {
  std::vector<std::string> arguments{std::string(kGangWorkerOption) + "=" + std::to_string(set),
                                     "--adapter", setup.adapterIds[adapter]};
  // The list may be empty or shorter than adapterIds; adapters beyond its end get no options of
  // their own.
  if (adapter < setup.adapterOptions.size()) {
    const std::vector<std::string>& options = setup.adapterOptions[adapter];
    arguments.insert(arguments.end(), options.begin(), options.end());
  }
  // These go last because they carry "--" and the image: an option placed after "--" would no
  // longer be read as one.
  arguments.insert(arguments.end(), setup.jobArguments.begin(), setup.jobArguments.end());
  return arguments;
}

}  // namespace

GangSetResult RunGangSet(const GangSetup& setup, int set) {
  std::vector<RunningChip> chips(setup.adapterIds.size());
  for (size_t i = 0; i < chips.size(); ++i) {
    RunningChip& chip = chips[i];
    chip.result.adapterId = setup.adapterIds[i];
    std::string error;
    chip.worker =
        process::WorkerProcess::Start(WorkerArguments(setup, set, i), error, *setup.launcher);
    if (!chip.worker) {
      EndWithoutResult(chip, error, 0);
      // Keeps the loop below away from the null worker, while the other adapters carry on.
      chip.done = true;
    }
  }

  GangBoard board(setup.out, setup.liveRows, setup.adapterIds);
  int stopSignal = 0;
  Clock::time_point stopPassedOn{};
  for (;;) {
    std::vector<process::WorkerProcess*> running;
    for (RunningChip& chip : chips) {
      if (!chip.done) running.push_back(chip.worker.get());
    }
    // With no adapters, or none that started, the loop ends on its first pass.
    if (running.empty()) break;
    process::WorkerProcess::AwaitOutput(running, kLookInterval);

    // The first signal is the one that counts. Later ones neither reach the workers again nor
    // restart the grace period.
    if (const int signal = process::PendingStopSignal(); signal != 0 && stopSignal == 0) {
      stopSignal = signal;
      stopPassedOn = Clock::now();
      for (RunningChip& chip : chips) {
        if (!chip.done) chip.worker->AskToStop(signal);
      }
    }
    // Read after the wait and after stopPassedOn is set, so neither time span below can be
    // negative.
    const auto now = Clock::now();
    for (size_t i = 0; i < chips.size(); ++i) {
      RunningChip& chip = chips[i];
      if (chip.done) continue;
      bool ended = false;
      const std::string bytes = chip.worker->TakeOutput(ended);
      if (!bytes.empty()) chip.lastHeard = now;
      // Has to come before the check of resultHeard, since the result line often arrives in the
      // same last bytes that report the end.
      HearOutput(chip, bytes, ended, board, i);
      if (ended) {
        const int exitStatus = chip.worker->Wait();
        if (!chip.resultHeard) {
          EndWithoutResult(chip, "the worker ended without a result (" + ExitText(exitStatus) + ")",
                           stopSignal);
        }
        chip.done = true;
      } else if (now - chip.lastHeard > setup.silenceLimit ||
                 (stopSignal != 0 && now - stopPassedOn > setup.stopGrace)) {
        chip.worker->Kill();
        chip.worker->Wait();
        // The final 0 records the chip as ended early with status 1, even after a stop signal,
        // because the job did not stop by itself. GangExitStatus still reports the signal for the
        // whole set.
        EndWithoutResult(chip,
                         stopSignal != 0 ? "the worker did not stop and was ended"
                                         : "the worker went silent and was ended",
                         0);
        chip.done = true;
      }
    }
    board.Refresh();
  }
  board.Close();

  GangSetResult result;
  result.stopSignal = stopSignal;
  for (RunningChip& chip : chips) result.chips.push_back(std::move(chip.result));
  return result;
}

std::string GangResultLine(const GangChipResult& chip, size_t idWidth) {
  std::string line =
      PaddedAdapterId(chip.adapterId, idWidth) + "  " + chip.outcomeName + "  " + chip.shortText;
  // The dash introduces the first explanation and semicolons join the rest: "... — first; second".
  std::string separator = " — ";
  for (const std::string& explanation : chip.explanations) {
    line += separator + explanation;
    separator = "; ";
  }
  return line;
}

int GangExitStatus(const GangSetResult& result) {
  // The signal outranks the chips, even if they all passed before it took effect.
  if (result.stopSignal != 0) return process::SignalExitStatus(result.stopSignal);
  // A set without chips programmed nothing, so it must not count as a success.
  if (result.chips.empty()) return 1;
  const int first = result.chips.front().exitStatus;
  for (const GangChipResult& chip : result.chips) {
    // Statuses 3 and 3 give 3, while 0 and 3 give 1.
    if (chip.exitStatus != first) return 1;
  }
  return first;
}

}  // namespace varnel::cli
