#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/gang_protocol.h"
#include "cli/gang_set.h"

namespace {

using varnel::cli::GangChipResult;
using varnel::cli::GangMessage;
using Kind = GangMessage::Kind;

// Every message comes back as it was sent, texts with blanks and line breaks included (a break
// would split the line, so it travels as a blank).
TEST(GangProtocol, MessagesSurviveTheirLine) {
  struct Case {
    GangMessage sent;
    GangMessage heard;
  };
  const auto message = [](Kind kind, int number, std::string name, std::string text) {
    GangMessage m;
    m.kind = kind;
    m.number = number;
    m.name = std::move(name);
    m.text = std::move(text);
    return m;
  };
  const Case cases[] = {
      {message(Kind::kStep, 0, "", "Verify..."), message(Kind::kStep, 0, "", "Verify...")},
      {message(Kind::kPercent, 42, "", ""), message(Kind::kPercent, 42, "", "")},
      {message(Kind::kAlive, 0, "", ""), message(Kind::kAlive, 0, "", "")},
      {message(Kind::kDetail, 0, "", "First difference at address 0x000064: sent FA"),
       message(Kind::kDetail, 0, "", "First difference at address 0x000064: sent FA")},
      {message(Kind::kProblem, 0, "", "two\nlines"), message(Kind::kProblem, 0, "", "two lines")},
      {message(Kind::kHalt, 0, "", "the log cannot be written"),
       message(Kind::kHalt, 0, "", "the log cannot be written")},
      {message(Kind::kResult, 130, "interrupted", "Interrupted!"),
       message(Kind::kResult, 130, "interrupted", "Interrupted!")},
      {message(Kind::kResult, 1, "verify-false", "Verify false! 12"),
       message(Kind::kResult, 1, "verify-false", "Verify false! 12")},
  };
  for (const Case& c : cases) {
    std::string line = varnel::cli::GangLine(c.sent);
    SCOPED_TRACE(line);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const auto heard = varnel::cli::ParseGangLine(line);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->kind, c.heard.kind);
    EXPECT_EQ(heard->number, c.heard.number);
    EXPECT_EQ(heard->name, c.heard.name);
    EXPECT_EQ(heard->text, c.heard.text);
  }
}

// What a link library prints on the worker's standard error, or a cut line, is no message.
TEST(GangProtocol, OtherLinesAreNoMessages) {
  for (const char* line :
       {"Reset device failed.", "", "#gang", "#gang walk", "#gang percent", "#gang percent 4x",
        "#gang result", "#gang result x success", "#gang result 0", "varnel-cli: #gang step"}) {
    EXPECT_FALSE(varnel::cli::ParseGangLine(line).has_value()) << line;
  }
}

TEST(GangExitStatus, AllPassedAllAlikeOrAFailedChip) {
  struct Case {
    std::vector<int> chips;
    int stopSignal;
    int exitStatus;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 0}, {{0, 1, 0}, 0, 1},    {{3, 3}, 0, 3},     {{3, 4}, 0, 1},
      {{0, 3}, 0, 1},    {{130, 130}, 2, 130}, {{0, 130}, 2, 130}, {{0, 0}, 15, 143},
  };
  for (const Case& c : cases) {
    varnel::cli::GangSetResult result;
    result.stopSignal = c.stopSignal;
    for (const int status : c.chips) {
      GangChipResult chip;
      chip.exitStatus = status;
      result.chips.push_back(chip);
    }
    EXPECT_EQ(varnel::cli::GangExitStatus(result), c.exitStatus)
        << testing::PrintToString(c.chips) << " signal " << c.stopSignal;
  }
}

TEST(GangResultLine, IdOutcomeShortTextAndWhatWentWrong) {
  GangChipResult chip;
  chip.adapterId = "1-1";
  chip.exitStatus = 1;
  chip.outcomeName = "program-fail";
  chip.shortText = "Program fail!";
  chip.explanations = {"the program step gave up image packet 3 of 10 after 3 attempts",
                       "the finish packet was not sent: the verify pass had stopped"};
  EXPECT_EQ(varnel::cli::GangResultLine(chip, 5),
            "1-1    program-fail  Program fail! — the program step gave up image packet 3 of 10 "
            "after 3 attempts; the finish packet was not sent: the verify pass had stopped");
  chip.explanations.clear();
  chip.adapterId = "a\x1b";  // escaped like every ID the lines print
  EXPECT_EQ(varnel::cli::GangResultLine(chip, 0).find('\x1b'), std::string::npos);
}

}  // namespace
