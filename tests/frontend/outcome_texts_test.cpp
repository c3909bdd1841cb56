// The one table of outcome words: every outcome has its row, the log's names stay those the
// README lists, and no short text of a failure reads as a success.
#include "job/outcome_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Outcome = varnel::JobReport::Outcome;

TEST(OutcomeTexts, EveryOutcomeHasItsOwnRow) {
  // The loop checks just the outcomes listed here, so a new outcome needs a row in this list as
  // well.
  const struct {
    Outcome outcome;
    const char* name;
  } outcomes[] = {
      {Outcome::kSuccess, "success"},
      {Outcome::kNothingVerified, "nothing-verified"},
      {Outcome::kProgramFailed, "program-fail"},
      {Outcome::kVerifyFailed, "verify-false"},
      {Outcome::kVerifyNotOpened, "verify-not-opened"},
      {Outcome::kFinishNotSent, "finish-not-sent"},
      {Outcome::kNoAdapter, "no-adapter"},
      {Outcome::kLinkLibraryNotLoadable, "library-not-loadable"},
      {Outcome::kAdapterBusy, "adapter-busy"},
      {Outcome::kAdapterNotAccessible, "adapter-not-accessible"},
      {Outcome::kAdapterResetRefused, "adapter-reset-refused"},
      {Outcome::kInterrupted, "interrupted"},
      {Outcome::kNotStarted, "not-started"},
  };
  std::set<std::string> shortTexts;
  for (const auto& o : outcomes) {
    SCOPED_TRACE(o.name);
    const varnel::OutcomeText& row = varnel::TextOf(o.outcome);
    // Catches a lookup that lands on the row of another outcome.
    EXPECT_EQ(row.outcome, o.outcome);
    EXPECT_STREQ(row.name, o.name);
    // The insert reports false for a text already in the set, so two outcomes sharing a short text
    // fail here.
    EXPECT_TRUE(shortTexts.insert(row.shortText).second) << row.shortText;
    // Success is exempt, as these two texts are the ones an operator reads as a good result.
    if (o.outcome != Outcome::kSuccess) {
      EXPECT_STRNE(row.shortText, "Verify Successfully!");
      EXPECT_STRNE(row.shortText, "Program OK!");
    }
  }
}

// The short text is made from the whole report, not from the outcome alone, because it carries the
// count: 7 mismatches in 100 bytes give "Verify false! 7".
TEST(OutcomeTexts, AVerifyFailureShowsItsCount) {
  varnel::JobReport report;
  // The steps and the program result are filled in as good, which leaves the mismatches as the
  // failure to be shown.
  for (auto& step : report.steps) step = {true, true, std::nullopt};
  report.program = varnel::JobReport::ProgramResult::kOk;
  report.verify.ran = true;
  report.verify.imageBytes = report.verify.byteTotal = 100;
  report.verify.mismatchCount = 7;
  EXPECT_EQ(varnel::OutcomeShortText(report), "Verify false! 7");
}

}  // namespace
