/*
 * Maps the outcome of a job to the exit status of the process. Only an interrupted job needs a
 * further look at the report, for the signal that stopped it.
 */
#include "report/job_outcome.h"

#include <csignal>

namespace varnel {

ExitStatus ExitStatusFor(const JobReport& report) {
  using Outcome = JobReport::Outcome;
  switch (report.outcome()) {
    case Outcome::kSuccess:
      return kProgrammedAndVerified;
    case Outcome::kNoAdapter:
    case Outcome::kLinkLibraryNotLoadable:
    case Outcome::kAdapterResetRefused:
      return kNoAdapter;
    case Outcome::kAdapterBusy:
      return kAdapterBusy;
    case Outcome::kAdapterNotAccessible:
      return kAdapterNotAccessible;
    case Outcome::kInterrupted:
#if defined(SIGHUP)
      // Not every platform defines SIGHUP, hence the guard. The three statuses follow the shell
      // custom of 128 plus the signal number: SIGHUP is 1 and gives 129.
      if (report.interruptedBySignal == SIGHUP) return kInterruptedBySighup;
#endif
      if (report.interruptedBySignal == SIGINT) return kInterruptedBySigint;
      if (report.interruptedBySignal == SIGTERM) return kInterruptedBySigterm;
      return kJobFailed;
    // The chip was never touched: what stopped it lies in the run's inputs or its system.
    case Outcome::kNotStarted:
      return kUsageOrFileError;
    case Outcome::kNothingVerified:
    case Outcome::kProgramFailed:
    case Outcome::kVerifyFailed:
    case Outcome::kVerifyNotOpened:
    case Outcome::kFinishNotSent:
      return kJobFailed;
  }
  // A value that no case names counts as a failure, never as 0.
  return kJobFailed;
}

}  // namespace varnel
