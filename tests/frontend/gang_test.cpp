#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/gang_protocol.h"
#include "cli/gang_set.h"
#include "os/worker_process.h"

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

// A worker as the gang sees it: what it writes, whether it then ends and how, or that it cannot
// be started at all.
struct WorkerScript {
  bool starts = true;
  std::string output;
  bool ends = true;  // else it stays silent until killed
  int exitStatus = 0;
};

// What happened to one played worker.
struct WorkerFate {
  bool killed = false;
  bool waited = false;
};

class ScriptedChannel : public varnel::process::WorkerChannel {
 public:
  ScriptedChannel(const WorkerScript& script, WorkerFate& fate) : script_(script), fate_(fate) {}

  void AskToStop(int) override {}
  void Kill() override { fate_.killed = true; }
  bool ReadAvailable(std::string& output) override {
    output += std::exchange(unread_, "");
    return !script_.ends;
  }
  int WaitForExit() override {
    fate_.waited = true;
    return fate_.killed ? 137 : script_.exitStatus;
  }
  bool HasNews() const { return !unread_.empty() || script_.ends; }

 private:
  WorkerScript script_;
  WorkerFate& fate_;
  std::string unread_ = script_.output;
};

// Plays the worker the script names for its --adapter.
class ScriptedLauncher : public varnel::process::WorkerLauncher {
 public:
  std::map<std::string, WorkerScript> scripts;
  std::map<std::string, WorkerFate> fates;

  std::unique_ptr<varnel::process::WorkerChannel> Start(const std::vector<std::string>& arguments,
                                                        std::string& error) override {
    const auto adapter = std::find(arguments.begin(), arguments.end(), "--adapter");
    const std::string& id = *(adapter + 1);
    const WorkerScript& script = scripts.at(id);
    if (!script.starts) {
      error = "cannot start a worker: no such file";
      return nullptr;
    }
    return std::make_unique<ScriptedChannel>(script, fates[id]);
  }
  void AwaitOutput(const std::vector<varnel::process::WorkerChannel*>& channels,
                   std::chrono::milliseconds timeout) override {
    for (auto* channel : channels) {
      if (static_cast<ScriptedChannel*>(channel)->HasNews()) return;
    }
    std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
  }
};

// Whatever becomes of a worker, its chip gets a result line and no worker outlives the set:
// one that dies or never starts fails its chip as an early end, one that stalls is killed.
TEST(GangSet, EveryWorkerEndsWithAResult) {
  struct Case {
    const char* id;
    WorkerScript script;
    int exitStatus;
    const char* outcomeName;
    std::vector<std::string> explanations;
    std::vector<std::string> notes;
    bool killed;
  };
  const Case cases[] = {
      {"reports",
       {true,
        "#gang step Program...\nReset device failed.\n#gang problem a note\n"
        "#gang result 1 verify-false Verify false! 1\n",
        true, 1},
       1,
       "verify-false",
       {"a note"},
       {"Reset device failed."},
       false},
      {"dies",
       {true, "#gang step Program...\n#gang percent 40\n", true, 139},
       1,
       "ended-early",
       {"the worker ended without a result (ended by signal 11): the chip may be partly "
        "programmed"},
       {},
       false},
      {"stalls",
       {true, "", false, 0},
       1,
       "ended-early",
       {"the worker went silent and was ended: the chip may be partly programmed"},
       {},
       true},
      {"never-starts",
       {false, "", true, 0},
       1,
       "ended-early",
       {"cannot start a worker: no such file: the chip may be partly programmed"},
       {},
       false},
  };
  ScriptedLauncher launcher;
  varnel::cli::GangSetup setup;
  for (const Case& c : cases) {
    setup.adapterIds.push_back(c.id);
    launcher.scripts[c.id] = c.script;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> board(std::tmpfile(), std::fclose);
  ASSERT_NE(board, nullptr);
  setup.out = board.get();
  setup.silenceLimit = std::chrono::milliseconds(50);
  setup.launcher = &launcher;

  const varnel::cli::GangSetResult result = varnel::cli::RunGangSet(setup, 1);
  ASSERT_EQ(result.chips.size(), std::size(cases));
  EXPECT_EQ(result.stopSignal, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const GangChipResult& chip = result.chips[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(chip.adapterId, c.id);
    EXPECT_EQ(chip.exitStatus, c.exitStatus);
    EXPECT_EQ(chip.outcomeName, c.outcomeName);
    EXPECT_EQ(chip.explanations, c.explanations);
    EXPECT_EQ(chip.notes, c.notes);
    if (c.script.starts) {
      EXPECT_TRUE(launcher.fates[c.id].waited);
      EXPECT_EQ(launcher.fates[c.id].killed, c.killed);
    }
  }
}

}  // namespace
