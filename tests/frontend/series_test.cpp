/*
 * Checks the loop that programs chip after chip, the reading of the operator's answers and the
 * watch on the image file, all without an adapter. RunSeries calls back into a scripted set of
 * steps, which answers from fields filled in by the test and keeps the chips programmed and the
 * lines said for comparison. The operator's prompt gets its lines from a script in the same way,
 * while the image watch works on a real file in a temporary folder. The exit statuses expected of
 * a series are 0 when all chips passed, 1 when one failed, 2 when the image or the log stops it, 3
 * for the adapters, and 128 plus the signal's number for a stop signal.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/operator_input.h"
#include "cli/series.h"
#include "image/sha256.h"
#include "report/image_watch.h"
#include "temp_folder.h"

namespace {

using varnel::cli::OperatorChoice;
using varnel::cli::RoundResult;

// A series played from a script: each chip's result, the operator's answers in turn, and the
// chip before which the image file changes.
class ScriptedSeries : public varnel::cli::SeriesSteps {
 public:
  std::vector<bool> chipPasses;
  // The first entry is the answer before chip 2, as chip 1 is programmed without asking.
  std::vector<OperatorChoice> answers;
  // Chips count from 1, so 0 in this and the other chip fields means that it does not happen.
  int imageChangesBeforeChip = 0;
  int haltAfterChip = 0;
  int interruptedChip = 0;    // SIGINT during this chip
  // Set by a test in advance, or by AskForRound when the scripted answer is a stop signal.
  int pendingStopSignal = 0;  // a stop signal that came while the operator was asked
  int adaptersGoneBeforeChip = 0;

  std::vector<int> programmed;
  std::vector<std::string> said;

  // Chip n takes entry n - 1 of the results; at() throws if the series goes on past the script. A
  // halt or a signal is added to the chip's result and does not replace it, so that chip still
  // counts as passed or failed.
  RoundResult ProgramRound(int chip) override {
    programmed.push_back(chip);
    RoundResult result;
    result.passed = chipPasses.at(static_cast<size_t>(chip - 1));
    if (chip == haltAfterChip) result.haltReason = "the log cannot be written";
    if (chip == interruptedChip) result.stopSignal = SIGINT;
    return result;
  }
  // Chip 2 takes answer 0, chip 3 answer 1. Past the last answer it reports the end of input, so a
  // script that is too short ends the series and does not loop. A stop signal is also noted as
  // SIGTERM, because the choice alone does not tell which signal it was.
  OperatorChoice AskForRound(int chip) override {
    const size_t answer = static_cast<size_t>(chip - 2);
    const OperatorChoice choice =
        answer < answers.size() ? answers[answer] : OperatorChoice::kEndOfInput;
    if (choice == OperatorChoice::kStopSignal) pendingStopSignal = SIGTERM;
    return choice;
  }
  // The count of programmed chips plus one is the chip about to come: with 3 set, the change shows
  // once chips 1 and 2 are done.
  std::optional<std::string> ImageChange() override {
    if (programmed.size() + 1 == static_cast<size_t>(imageChangesBeforeChip)) {
      return "its content differs";
    }
    return std::nullopt;
  }
  void Say(const std::string& line) override { said.push_back(line); }
  int PendingStopSignal() override { return pendingStopSignal; }
  bool AdaptersLetRoundStart(int chip) override { return chip != adaptersGoneBeforeChip; }
};

TEST(Series, TalliesEveryChipAndEndsAsTheOperatorOrTheFileSays) {
  constexpr auto kNext = OperatorChoice::kNextChip;
  constexpr auto kStop = OperatorChoice::kStop;
  constexpr auto kSignal = OperatorChoice::kStopSignal;
  struct Case {
    const char* name;
    std::vector<bool> chipPasses;
    std::vector<OperatorChoice> answers;  // before chips 2, 3, ...; then the end of input
    int imageChangesBeforeChip;
    int haltAfterChip;
    int interruptedChip;
    std::vector<std::string> said;
    int exitStatus;
  };
  // Why a series ended can outrank its tally. Both chips passed before the log failed, yet the
  // status is 2; a chip failed before Ctrl-C, yet the status is 130, which is 128 plus SIGINT's 2,
  // and not 1. SIGTERM is 15, hence 143. The chip during which the log or the signal struck still
  // has its own line and its place in the tally.
  const Case cases[] = {
      {"all pass, then q",
       {true, true, true},
       {kNext, kNext, kStop},
       0,
       0,
       0,
       {"chip 1: passed — 1 passed, 0 failed", "chip 2: passed — 2 passed, 0 failed",
        "chip 3: passed — 3 passed, 0 failed",
        "Series ended (stopped by the operator): 3 chips — 3 passed, 0 failed"},
       0},
      {"a failed chip does not end the series",
       {true, false, true},
       {kNext, kNext},
       0,
       0,
       0,
       {"chip 1: passed — 1 passed, 0 failed", "chip 2: failed — 1 passed, 1 failed",
        "chip 3: passed — 2 passed, 1 failed",
        "Series ended (end of input): 3 chips — 2 passed, 1 failed"},
       1},
      {"one chip, then the end of input",
       {true},
       {},
       0,
       0,
       0,
       {"chip 1: passed — 1 passed, 0 failed",
        "Series ended (end of input): 1 chip — 1 passed, 0 failed"},
       0},
      {"the image changes before chip 3",
       {true, true, true},
       {kNext, kNext},
       3,
       0,
       0,
       {"chip 1: passed — 1 passed, 0 failed", "chip 2: passed — 2 passed, 0 failed",
        "The image file changed on disk (its content differs): the series stops, no chip is "
        "programmed with another image",
        "Series ended (the image file changed): 2 chips — 2 passed, 0 failed"},
       2},
      {"the log cannot be written after chip 2",
       {true, true, true},
       {kNext, kNext},
       0,
       2,
       0,
       {"chip 1: passed — 1 passed, 0 failed", "chip 2: passed — 2 passed, 0 failed",
        "Series ended (the log cannot be written): 2 chips — 2 passed, 0 failed"},
       2},
      {"Ctrl-C during chip 2",
       {true, false, true},
       {kNext, kNext},
       0,
       0,
       2,
       {"chip 1: passed — 1 passed, 0 failed", "chip 2: failed — 1 passed, 1 failed",
        "Series ended (interrupted): 2 chips — 1 passed, 1 failed"},
       130},
      {"SIGTERM while the operator is asked",
       {true, true},
       {kSignal},
       0,
       0,
       0,
       {"chip 1: passed — 1 passed, 0 failed",
        "Series ended (interrupted): 1 chip — 1 passed, 0 failed"},
       143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSeries series;
    series.chipPasses = c.chipPasses;
    series.answers = c.answers;
    series.imageChangesBeforeChip = c.imageChangesBeforeChip;
    series.haltAfterChip = c.haltAfterChip;
    series.interruptedChip = c.interruptedChip;
    const varnel::cli::SeriesResult result = varnel::cli::RunSeries(series);
    EXPECT_EQ(series.said, c.said);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // The tally must match the chips really programmed, so a round that ran without being counted,
    // or the reverse, shows up here.
    EXPECT_EQ(result.tally.chips, static_cast<int>(series.programmed.size()));
  }
}

// A closing terminal brings the end of input and a stop signal together; whichever the prompt
// saw first, the signal wins: its exit status, and no further chip.
TEST(Series, AStopSignalBesideTheOperatorsAnswerWins) {
  for (const OperatorChoice answer : {OperatorChoice::kEndOfInput, OperatorChoice::kStop}) {
    ScriptedSeries series;
    series.chipPasses = {true, true};
    series.answers = {answer};
    // Pending from the start, yet chip 1 is still programmed and tallied; the signal takes effect
    // after that round.
    series.pendingStopSignal = SIGHUP;
    const varnel::cli::SeriesResult result = varnel::cli::RunSeries(series);
    // 128 plus SIGHUP's 1.
    EXPECT_EQ(result.exitStatus, 129);
    EXPECT_EQ(series.programmed, std::vector<int>{1});
    EXPECT_EQ(series.said.back(), "Series ended (interrupted): 1 chip — 1 passed, 0 failed");
  }
}

// Input lines from a script; after them the end of input, or a stop signal.
class ScriptedLines : public varnel::InputLines {
 public:
  ScriptedLines(std::vector<std::string> lines, Result last)
      : lines_(std::move(lines)), last_(last) {}
  // Once the lines are used up it gives the same last result on each further call and leaves line
  // as it was.
  Result ReadLine(std::string& line) override {
    if (next_ == lines_.size()) return last_;
    line = lines_[next_++];
    return Result::kLine;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  Result last_;
};

// A bench whose adapters are not those expected programs nothing more, whatever the operator
// asks, and ends with the no-adapter status.
TEST(Series, EndsBeforeARoundThatTheAdaptersDoNotLetStart) {
  struct Case {
    int adaptersGoneBeforeChip;
    std::vector<int> programmed;
    std::vector<std::string> said;
  };
  // In the first case the check fails before chip 1, so no chip is programmed and the summary is
  // the only line said. In the second, chip 1 keeps its result and chip 2 is not started.
  const Case cases[] = {
      {1,
       {},
       {"Series ended (the adapters attached are not those expected): 0 chips — 0 passed, 0 "
        "failed"}},
      {2,
       {1},
       {"chip 1: passed — 1 passed, 0 failed",
        "Series ended (the adapters attached are not those expected): 1 chip — 1 passed, 0 "
        "failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adaptersGoneBeforeChip);
    ScriptedSeries series;
    series.chipPasses = {true, true, true};
    // The operator would go on both times, so the end can only come from the adapters.
    series.answers = {OperatorChoice::kNextChip, OperatorChoice::kNextChip};
    series.adaptersGoneBeforeChip = c.adaptersGoneBeforeChip;
    const varnel::cli::SeriesResult result = varnel::cli::RunSeries(series);
    EXPECT_EQ(series.programmed, c.programmed);
    EXPECT_EQ(series.said, c.said);
    EXPECT_EQ(result.exitStatus, 3);
  }
}

TEST(OperatorInput, EnterGoesOnQTheEndOrASignalStopsAnythingElseIsAskedAgain) {
  using Result = varnel::InputLines::Result;
  struct Case {
    std::vector<std::string> lines;
    Result last;
    OperatorChoice choice;
    int prompts;
  };
  // Blanks and a carriage return around the answer do not count, and q may be a capital. Only a
  // lone q stops: "next" and "quit" are both asked again, and the empty third line goes on, which
  // makes three prompts. After "y" the second prompt meets the end of input.
  const Case cases[] = {
      {{""}, Result::kEnd, OperatorChoice::kNextChip, 1},
      {{"   \r"}, Result::kEnd, OperatorChoice::kNextChip, 1},
      {{"q"}, Result::kEnd, OperatorChoice::kStop, 1},
      {{" Q \r"}, Result::kEnd, OperatorChoice::kStop, 1},
      {{}, Result::kEnd, OperatorChoice::kEndOfInput, 1},
      {{}, Result::kStopSignal, OperatorChoice::kStopSignal, 1},
      {{"next", "quit", ""}, Result::kEnd, OperatorChoice::kNextChip, 3},
      {{"y"}, Result::kEnd, OperatorChoice::kEndOfInput, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    ScriptedLines input(c.lines, c.last);
    std::FILE* prompts = std::tmpfile();
    EXPECT_EQ(varnel::cli::OperatorInput(input, prompts).AskForChip(4), c.choice);
    // The stream was written to, and the C library needs a repositioning before the same stream
    // may be read.
    std::rewind(prompts);
    std::string shown(4096, '\0');
    shown.resize(std::fread(shown.data(), 1, shown.size(), prompts));
    EXPECT_EQ(shown.rfind("Put in chip 4 and press Enter (q to stop): ", 0), 0u) << shown;
    int count = 0;
    // Counts prompts by their ": ", which occurs once in the prompt text; stepping on by 2 moves
    // past the match just found.
    for (size_t at = 0; (at = shown.find(": ", at)) != std::string::npos; at += 2) ++count;
    EXPECT_EQ(count, c.prompts) << shown;
    std::fclose(prompts);
  }
}

class ImageWatchTest : public testing::Test {
 protected:
  // The watch gets the size and the digest of the same 1000 bytes that were written, so it starts
  // out in agreement with the file.
  ImageWatchTest()
      : file(folder.Write("image.bin", ImageBytes(1000))),
        watch(file, 1000, varnel::Sha256Hex(ImageBytes(1000))) {}

  // Members are initialised in the order declared here: the file needs the folder, and the watch
  // needs the file's path.
  TempFolder folder;
  std::string file;
  varnel::ImageWatch watch;
};

TEST_F(ImageWatchTest, SeesNoChangeInTheLoadedFile) {
  EXPECT_EQ(watch.Change(), std::nullopt);
}

TEST_F(ImageWatchTest, SeesEveryKindOfChange) {
  // Kept so that it can be put back after the edit. One flipped bit leaves the size alone too, so
  // only the content can give the change away.
  const auto stamp = std::filesystem::last_write_time(file);
  std::vector<uint8_t> edited = ImageBytes(1000);
  edited[500] ^= 1;
  folder.Write("image.bin", edited);
  std::filesystem::last_write_time(file, stamp);  // an edit that keeps the time stamp
  EXPECT_EQ(watch.Change(), "its content differs");

  // Content and size both differ now, and the size is what gets reported. It is compared with the
  // 1000 bytes the watch was built with, not with the file it saw last.
  folder.Write("image.bin", ImageBytes(1001));
  EXPECT_EQ(watch.Change(), "its size went from 1000 to 1001 bytes");

  std::filesystem::remove(file);
  EXPECT_EQ(watch.Change(), "it is gone");

  // The path exists again, but as a directory, which must be told apart from a file that is gone.
  std::filesystem::create_directory(file);
  EXPECT_EQ(watch.Change(), "it is no longer a regular file");
}

}  // namespace
