#include "gang/gang_set.h"

#include <algorithm>
#include <memory>

#include "gang/adapter_id_column.h"
#include "gang/gang_chip_record.h"
#include "gang/gang_protocol.h"
#include "gang/gang_worker_command.h"
#include "job/job_report.h"
#include "job/outcome_texts.h"
#include "line_splitter.h"
#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "os/worker_process.h"
#include "printable_text.h"
#include "report/job_outcome.h"

namespace varnel::gang {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = GangMessage::Kind;

// One adapter's worker while the set runs.
struct RunningChip {
  GangChipResult result;
  std::unique_ptr<process::WorkerProcess> worker;
  LineSplitter output;
  std::string step;
  int percent = 0;
  bool resultHeard = false;
  bool beganToSend = false;  // the silence limit counts from its first line
  bool stepHeard = false;
  bool logFailed = false;
  bool done = false;
  std::optional<uint64_t> serial;  // the number reserved for the chip, if any
  Clock::time_point lastHeard = Clock::now();
  Clock::time_point startedClock = Clock::now();
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
};

// The set's log, written by the gang alone: one line per chip, the worker's own or, for a chip
// whose worker gave none, the gang's.
class SetLog {
 public:
  SetLog(const GangSetup& setup, int set) : setup_(setup), facts_(setup.logFacts) {
    facts_.set = set;
  }

  void AppendWorkerLine(RunningChip& chip, const std::string& line) { Append(chip, line + "\n"); }
  void AppendLostChipLine(RunningChip& chip, const LostChip& lost) {
    JobLogFacts facts = facts_;
    facts.serial = chip.serial;
    Append(chip, JobLogLine(facts, LostChipRecord(lost)));
  }

 private:
  void Append(RunningChip& chip, const std::string& line) {
    if (chip.result.logged) return;
    chip.result.logged = true;
    if (setup_.log == nullptr) return;
    std::string error;
    if (setup_.log->AppendLine(line, error)) return;
    // As for a job alone: the result is still told, and the run ends with the log's status.
    chip.logFailed = true;
    chip.result.explanations.push_back("cannot write the log " + PrintableText(setup_.logFileName) +
                                       ": " + PrintableText(error));
    chip.result.haltReason = "the log cannot be written";
  }

  const GangSetup& setup_;
  JobLogFacts facts_;
};

// Each step goes to the board as it comes, so that rows printed per step miss none. A record
// counts only on a whole line: one cut short by the worker's end is no log line.
void Hear(RunningChip& chip, const std::string& line, bool whole, GangRows& rows, size_t row,
          SetLog& log) {
  const auto message = ParseGangLine(line);
  if (!message) {
    if (!line.empty()) chip.result.notes.push_back(PrintableText(line));
    return;
  }
  switch (message->kind) {
    case Kind::kStep:
      chip.step = message->text;
      chip.stepHeard = true;
      rows.Show(row, chip.step, chip.percent);
      break;
    case Kind::kPercent:
      chip.percent = message->number;
      rows.Show(row, chip.step, chip.percent);
      break;
    case Kind::kAlive:
    case Kind::kAdapter:
      break;
    case Kind::kDetail:
    case Kind::kProblem:
      chip.result.explanations.push_back(message->text);
      break;
    case Kind::kRecord:
      if (whole) log.AppendWorkerLine(chip, message->text);
      break;
    case Kind::kResult:
      chip.resultHeard = true;
      chip.result.exitStatus = message->number;
      chip.result.outcomeName = message->name;
      chip.result.shortText = message->text;
      break;
  }
}

void HearOutput(RunningChip& chip, const std::string& bytes, bool ended, GangRows& rows, size_t row,
                SetLog& log) {
  chip.output.Add(bytes);
  std::string line;
  while (chip.output.NextLine(line)) Hear(chip, line, true, rows, row, log);
  if (ended && chip.output.TakeUnendedLine(line)) Hear(chip, line, false, rows, row, log);
}

LostChip LostChipOf(const RunningChip& chip, const std::string& reason, int stopSignal) {
  LostChip lost;
  lost.adapterId = chip.result.adapterId;
  lost.outcomeName = chip.result.outcomeName;
  lost.reason = reason;
  lost.stopSignal = stopSignal;
  lost.beganProgramming = chip.stepHeard;
  lost.started = chip.started;
  lost.seconds = std::chrono::duration<double>(Clock::now() - chip.startedClock).count();
  return lost;
}

// The chip's job never ran (its worker could not be started, or refused the image): nothing was
// sent, and the chip is told and logged as not started, with why.
void NotStarted(RunningChip& chip, const std::string& reason, SetLog& log) {
  JobReport report;
  report.MarkNotStarted(reason);
  GangChipResult& result = chip.result;
  result.exitStatus = ExitStatusFor(report);
  result.outcomeName = TextOf(report.outcome()).name;
  result.shortText = OutcomeShortText(report);
  result.explanations = OutcomeProblems(report, "");
  log.AppendLostChipLine(chip, LostChipOf(chip, reason, 0));
}

// A worker that ended without its result line: the chip fails; a stop passed on is what the
// job alone would have said about it (said once, though the worker may have said it already),
// anything else is an early end.
void EndWithoutResult(RunningChip& chip, const std::string& why, int stopSignal, SetLog& log) {
  GangChipResult& result = chip.result;
  if (stopSignal != 0) {
    JobReport interrupted;
    interrupted.interruptedBySignal = stopSignal;
    result.exitStatus = process::SignalExitStatus(stopSignal);
    result.outcomeName = TextOf(interrupted.outcome()).name;
    result.shortText = OutcomeShortText(interrupted);
    for (std::string& line : OutcomeProblems(interrupted, "")) {
      if (std::find(result.explanations.begin(), result.explanations.end(), line) ==
          result.explanations.end()) {
        result.explanations.push_back(std::move(line));
      }
    }
    log.AppendLostChipLine(chip, LostChipOf(chip, "", stopSignal));
    return;
  }
  const std::string reason = why + ": the chip may be partly programmed";
  result.exitStatus = 1;
  result.outcomeName = kEndedEarlyName;
  result.shortText = kEndedEarlyShortText;
  result.explanations.push_back(reason);
  log.AppendLostChipLine(chip, LostChipOf(chip, reason, 0));
}

std::string ExitText(int exitStatus) {
  if (const int signal = process::SignalOfExitStatus(exitStatus); signal != 0) {
    return "ended by signal " + std::to_string(signal);
  }
  return "exit status " + std::to_string(exitStatus);
}

// The worker has ended: what it said, or what the gang says for it.
void Finish(RunningChip& chip, int exitStatus, int stopSignal, SetLog& log) {
  GangChipResult& result = chip.result;
  if (!chip.resultHeard) {
    EndWithoutResult(chip, "the worker ended without a result (" + ExitText(exitStatus) + ")",
                     stopSignal, log);
  } else if (result.outcomeName == TextOf(JobReport::Outcome::kNotStarted).name) {
    // Its problem lines are the reason.
    std::string reason;
    for (const std::string& line : result.explanations) {
      reason += (reason.empty() ? "" : "; ") + line;
    }
    NotStarted(chip, reason, log);
  } else if (!result.logged) {
    EndWithoutResult(chip, "the worker sent no log line", 0, log);
  }
  if (chip.logFailed) result.exitStatus = kUsageOrFileError;
  chip.done = true;
}

const std::vector<std::string>& AdapterOptionsOf(const GangSetup& setup, size_t adapter) {
  static const std::vector<std::string> kNone;
  return adapter < setup.adapterOptions.size() ? setup.adapterOptions[adapter] : kNone;
}

}  // namespace

GangSetResult RunGangSet(const GangSetup& setup, int set, GangRows& rows) {
  SetLog log(setup, set);
  std::vector<RunningChip> chips(setup.adapterIds.size());
  for (size_t i = 0; i < chips.size(); ++i) {
    RunningChip& chip = chips[i];
    chip.result.adapterId = setup.adapterIds[i];
    if (i < setup.adapterSerials.size()) chip.serial = setup.adapterSerials[i];
    std::string error;
    chip.worker = process::WorkerProcess::Start(
        GangJobWorkerArguments(set, setup.adapterIds[i], AdapterOptionsOf(setup, i),
                               setup.jobArguments),
        error, *setup.launcher);
    if (!chip.worker) {
      NotStarted(chip, error, log);
      chip.done = true;
    }
  }

  for (size_t i = 0; i < chips.size(); ++i) {
    if (chips[i].done) rows.ShowEnd(i, chips[i].result);
  }
  int stopSignal = 0;
  Clock::time_point stopPassedOn{};
  for (;;) {
    std::vector<process::WorkerProcess*> running;
    for (RunningChip& chip : chips) {
      if (!chip.done) running.push_back(chip.worker.get());
    }
    if (running.empty()) break;
    process::WorkerProcess::AwaitOutput(running, setup.lookInterval);

    if (const int signal = setup.pendingStop(); signal != 0 && stopSignal == 0) {
      stopSignal = signal;
      stopPassedOn = Clock::now();
      for (RunningChip& chip : chips) {
        if (!chip.done) chip.worker->AskToStop(signal);
      }
    }
    const auto now = Clock::now();
    for (size_t i = 0; i < chips.size(); ++i) {
      RunningChip& chip = chips[i];
      if (chip.done) continue;
      bool ended = false;
      const std::string bytes = chip.worker->TakeOutput(ended);
      if (!bytes.empty()) {
        chip.lastHeard = now;
        chip.beganToSend = true;
      }
      HearOutput(chip, bytes, ended, rows, i, log);
      if (ended) {
        Finish(chip, chip.worker->Wait(), stopSignal, log);
      } else if ((chip.beganToSend && now - chip.lastHeard > setup.silenceLimit) ||
                 (stopSignal != 0 && now - stopPassedOn > setup.stopGrace)) {
        chip.worker->Kill();
        chip.worker->Wait();
        EndWithoutResult(chip,
                         stopSignal != 0 ? "the worker did not stop and was ended"
                                         : "the worker went silent and was ended",
                         0, log);
        chip.done = true;
      }
      if (chip.done) rows.ShowEnd(i, chip.result);
    }
    rows.Refresh();
  }
  rows.Close();

  GangSetResult result;
  result.stopSignal = stopSignal;
  for (RunningChip& chip : chips) result.chips.push_back(std::move(chip.result));
  return result;
}

std::string GangResultLine(const GangChipResult& chip, size_t idWidth) {
  std::string line =
      PaddedAdapterId(chip.adapterId, idWidth) + "  " + chip.outcomeName + "  " + chip.shortText;
  std::string separator = " — ";
  for (const std::string& explanation : chip.explanations) {
    line += separator + explanation;
    separator = "; ";
  }
  return line;
}

int GangExitStatus(const GangSetResult& result) {
  if (result.stopSignal != 0) return process::SignalExitStatus(result.stopSignal);
  if (result.chips.empty()) return 1;
  const int first = result.chips.front().exitStatus;
  for (const GangChipResult& chip : result.chips) {
    if (chip.exitStatus != first) return 1;
  }
  return first;
}

}  // namespace varnel::gang
