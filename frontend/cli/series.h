#pragma once

#include <optional>
#include <string>

namespace varnel::cli {

enum class OperatorChoice { kNextChip, kStop, kEndOfInput, kStopSignal };

// What one round of a series came to: one chip, or with --gang a set of chips, one per adapter.
struct RoundResult {
  bool passed = false;  // a set: every chip of it passed
  // A set's chips and how many of them passed; 0 chips for a round of one chip.
  int chipsInSet = 0;
  int chipsPassedInSet = 0;
  // Set when the series cannot go on whatever the operator wants, e.g. the log cannot be
  // written: no further chip may be programmed without its record. A short reason ("the log
  // cannot be written") for the series' last line; ProgramRound has printed the error itself.
  std::optional<std::string> haltReason;
  // The stop signal (SIGHUP, SIGINT, SIGTERM) that cut the job short, or 0.
  int stopSignal = 0;
  // Refused before anything was sent (no serial number to give): no chip counts; set with a
  // haltReason.
  bool nothingSent = false;
};

// What a series is made of, so that its rules can be run without a terminal or an adapter.
class SeriesSteps {
 public:
  virtual ~SeriesSteps() = default;
  // Programs and verifies the round's chip, or with --gang its set of chips (rounds are
  // numbered from 1), prints its result lines and records it.
  virtual RoundResult ProgramRound(int round) = 0;
  // Waits until the operator has put in the next round's chip (or set) and asks for it, or
  // wants to stop.
  virtual OperatorChoice AskForRound(int round) = 0;
  // Why the image file on disk is no longer the image that was loaded, if it is not.
  virtual std::optional<std::string> ImageChange() = 0;
  virtual void Say(const std::string& line) = 0;
  // The stop signal that arrived while the operator was asked, or 0.
  virtual int PendingStopSignal() = 0;
  // False when the attached adapters do not let the round start (the bench expects others),
  // having said why; the series then ends with kNoAdapter and nothing is sent.
  virtual bool AdaptersLetRoundStart(int /*round*/) { return true; }
};

struct SeriesTally {
  int sets = 0;  // with --gang
  int chips = 0;
  int passed = 0;
  int failed = 0;
};

// "chip 12: passed — 11 passed, 1 failed"
std::string ChipTallyLine(int chip, bool passed, const SeriesTally& tally);

// "set 2: 2 of 3 chips passed — 5 passed, 1 failed"
std::string SetTallyLine(int set, int chips, int chipsPassed, const SeriesTally& tally);

struct SeriesResult {
  SeriesTally tally;
  int exitStatus = 0;
};

// Programs chip after chip (or set after set) with one loaded image: after each its tally line,
// then the operator's choice. A failed chip does not end the series; a changed image file or a halt
// does, before the next chip; a stop signal (Ctrl-C) during a chip or while the operator is asked
// ends the series at once. Exit status 0 only when at least one chip ran and every chip passed;
// 128 + the signal number after a stop signal (129 SIGHUP, 130 SIGINT, 143 SIGTERM); 2 when the
// series was halted or the image changed; 3 when the adapters did not let a round start; 1
// otherwise.
SeriesResult RunSeries(SeriesSteps& steps);

}  // namespace varnel::cli
