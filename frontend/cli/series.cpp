/*
 * Runs the loop of a series: ask, check the image, check the adapters, program, count. It reaches
 * the terminal, the image file and the adapters only through SeriesSteps, and keeps the tally and
 * exit status itself. Each way out of the loop sets the ending for the last line; those that are
 * not an ordinary stop also set an exit status. After the loop the summary is said, and a status
 * still at 0 is decided from the tally.
 */
#include "cli/series.h"

#include <chrono>
#include <thread>

#include "cli/adapter_gate.h"

#include "os/signal_exit_status.h"
#include "report/job_outcome.h"

namespace varnel::cli {

namespace {

// A closing terminal brings the end of input and its stop signal a moment apart, in either
// order: the end of input waits this long for a signal that comes with it.
constexpr auto kSignalBesideEndOfInput = std::chrono::milliseconds(200);

// The stop signal pending now, or within kSignalBesideEndOfInput after the end of input.
int StopSignalBeside(OperatorChoice choice, SeriesSteps& steps) {
  // Only the end of input is given this time, with a look about every 10 ms; another choice gets a
  // single look. The signal is tested before the deadline, so there is at least one look.
  const auto deadline = std::chrono::steady_clock::now() + kSignalBesideEndOfInput;
  for (;;) {
    if (const int signal = steps.PendingStopSignal(); signal != 0) return signal;
    if (choice != OperatorChoice::kEndOfInput || std::chrono::steady_clock::now() >= deadline) {
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string TallyText(const SeriesTally& tally) {
  return std::to_string(tally.passed) + " passed, " + std::to_string(tally.failed) + " failed";
}

// Adds the round's chips to the tally and tells it.
void CountRound(SeriesSteps& steps, int round, const RoundResult& result, SeriesTally& tally) {
  // The tally is updated before the line is made, because the line shows the running totals. A set
  // of 3 with 2 passed adds 3 chips, 2 passed and 1 failed.
  if (result.chipsInSet > 0) {
    ++tally.sets;
    tally.chips += result.chipsInSet;
    tally.passed += result.chipsPassedInSet;
    tally.failed += result.chipsInSet - result.chipsPassedInSet;
    steps.Say(SetTallyLine(round, result.chipsInSet, result.chipsPassedInSet, tally));
  } else {
    ++tally.chips;
    // The conditional yields the counter itself, not a copy, so the increment lands in the tally.
    ++(result.passed ? tally.passed : tally.failed);
    steps.Say(ChipTallyLine(round, result.passed, tally));
  }
}

}  // namespace

std::string ChipTallyLine(int chip, bool passed, const SeriesTally& tally) {
  return "chip " + std::to_string(chip) + ": " + (passed ? "passed" : "failed") + " — " +
         TallyText(tally);
}

std::string SetTallyLine(int set, int chips, int chipsPassed, const SeriesTally& tally) {
  return "set " + std::to_string(set) + ": " + std::to_string(chipsPassed) + " of " +
         std::to_string(chips) + (chips == 1 ? " chip" : " chips") + " passed — " +
         TallyText(tally);
}

SeriesResult RunSeries(SeriesSteps& steps) {
  SeriesResult result;
  SeriesTally& tally = result.tally;
  std::string ending;
  for (int round = 1;; ++round) {
    // The first round starts without a question or an image check; the adapter check below applies
    // to it too.
    if (round > 1) {
      const OperatorChoice choice = steps.AskForRound(round);
      // A stop signal beside the operator's answer wins, whichever the prompt saw first.
      if (choice == OperatorChoice::kStopSignal ||
          (choice != OperatorChoice::kNextChip && StopSignalBeside(choice, steps) != 0)) {
        ending = "interrupted";
        // The signal is asked for again here, so PendingStopSignal must go on returning it after
        // the first look.
        result.exitStatus = process::SignalExitStatus(steps.PendingStopSignal());
        break;
      }
      if (choice != OperatorChoice::kNextChip) {
        ending = choice == OperatorChoice::kStop ? "stopped by the operator" : "end of input";
        break;
      }
      // Checked after the answer, so that a file changed while the operator was swapping chips is
      // noticed before the next one is programmed.
      if (const auto change = steps.ImageChange()) {
        steps.Say("The image file changed on disk (" + *change +
                  "): the series stops, no chip is programmed with another image");
        ending = "the image file changed";
        result.exitStatus = kUsageOrFileError;
        break;
      }
    }
    if (!steps.AdaptersLetRoundStart(round)) {
      ending = kAdaptersNotAsExpected;
      result.exitStatus = kNoAdapter;
      break;
    }
    const RoundResult roundResult = steps.ProgramRound(round);
    // Counted before the stop and halt checks, so a chip whose round was cut short still appears
    // in the totals.
    if (!roundResult.nothingSent) CountRound(steps, round, roundResult, tally);
    // Comes before the halt: a round with both a signal and a halt reason ends as interrupted,
    // with the signal's status.
    if (roundResult.stopSignal != 0) {
      ending = "interrupted";
      result.exitStatus = process::SignalExitStatus(roundResult.stopSignal);
      break;
    }
    if (roundResult.haltReason) {
      ending = *roundResult.haltReason;
      result.exitStatus = kUsageOrFileError;
      break;
    }
  }
  const std::string sets =
      tally.sets == 0 ? "" : std::to_string(tally.sets) + (tally.sets == 1 ? " set, " : " sets, ");
  steps.Say("Series ended (" + ending + "): " + sets + std::to_string(tally.chips) +
            (tally.chips == 1 ? " chip — " : " chips — ") + TallyText(tally));
  // Still 0 after "q" or the end of input. Then 3 passed and 0 failed is a success, while one
  // failed chip, or no chip at all, gives kJobFailed.
  if (result.exitStatus == 0) {
    const bool allPassed = tally.chips > 0 && tally.failed == 0;
    result.exitStatus = allPassed ? kProgrammedAndVerified : kJobFailed;
  }
  return result;
}

}  // namespace varnel::cli
