#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gang/gang_adapter_listing.h"
#include "gang/gang_protocol.h"
#include "gang/gang_set.h"
#include "os/append_log.h"
#include "os/worker_process.h"
#include "report/loaded_image.h"

namespace {

using varnel::gang::GangChipResult;
using varnel::gang::GangMessage;
using Kind = GangMessage::Kind;
using nlohmann::json;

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
      {message(Kind::kRecord, 0, "", R"({"outcome":"success","detail":"a b"})"),
       message(Kind::kRecord, 0, "", R"({"outcome":"success","detail":"a b"})")},
      {message(Kind::kAdapter, 0, "", "1-1.2"), message(Kind::kAdapter, 0, "", "1-1.2")},
      {message(Kind::kResult, 130, "interrupted", "Interrupted!"),
       message(Kind::kResult, 130, "interrupted", "Interrupted!")},
      {message(Kind::kResult, 1, "verify-false", "Verify false! 12"),
       message(Kind::kResult, 1, "verify-false", "Verify false! 12")},
  };
  for (const Case& c : cases) {
    std::string line = varnel::gang::GangLine(c.sent);
    SCOPED_TRACE(line);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const auto heard = varnel::gang::ParseGangLine(line);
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
    EXPECT_FALSE(varnel::gang::ParseGangLine(line).has_value()) << line;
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
    varnel::gang::GangSetResult result;
    result.stopSignal = c.stopSignal;
    for (const int status : c.chips) {
      GangChipResult chip;
      chip.exitStatus = status;
      result.chips.push_back(chip);
    }
    EXPECT_EQ(varnel::gang::GangExitStatus(result), c.exitStatus)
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
  EXPECT_EQ(varnel::gang::GangResultLine(chip, 5),
            "1-1    program-fail  Program fail! — the program step gave up image packet 3 of 10 "
            "after 3 attempts; the finish packet was not sent: the verify pass had stopped");
  chip.explanations.clear();
  chip.adapterId = "a\x1b";  // escaped like every ID the lines print
  EXPECT_EQ(varnel::gang::GangResultLine(chip, 0).find('\x1b'), std::string::npos);
}

// A worker as the gang sees it: what it writes (after a quiet start, as while it loads a large
// image), whether it then ends and how, or that it cannot be started at all.
struct WorkerScript {
  bool starts = true;
  std::string output;
  bool ends = true;  // else it stays silent until killed
  int exitStatus = 0;
  std::chrono::milliseconds quietStart{0};
  // What it writes when asked to stop, and then ends; empty: it does not stop.
  std::string outputOnStop{};
};

// What happened to one played worker.
struct WorkerFate {
  bool killed = false;
  bool waited = false;
  int askedToStop = 0;  // the signal
};

class ScriptedChannel : public varnel::process::WorkerChannel {
 public:
  ScriptedChannel(const WorkerScript& script, WorkerFate& fate) : script_(script), fate_(fate) {}

  void AskToStop(int signal) override {
    fate_.askedToStop = signal;
    if (script_.outputOnStop.empty()) return;
    unread_ += script_.outputOnStop;
    stopped_ = true;
  }
  void Kill() override { fate_.killed = true; }
  bool ReadAvailable(std::string& output) override {
    if (!Awake()) return true;
    output += std::exchange(unread_, "");
    return !Ends();
  }
  int WaitForExit() override {
    fate_.waited = true;
    return fate_.killed ? 137 : script_.exitStatus;
  }
  bool HasNews() const { return Awake() && (!unread_.empty() || Ends()); }

 private:
  bool Ends() const { return script_.ends || stopped_; }
  bool Awake() const { return std::chrono::steady_clock::now() - born_ >= script_.quietStart; }

  WorkerScript script_;
  WorkerFate& fate_;
  std::string unread_ = script_.output;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
};

// Plays the worker the script names for its --adapter.
class ScriptedLauncher : public varnel::process::WorkerLauncher {
 public:
  std::map<std::string, WorkerScript> scripts;
  std::map<std::string, WorkerFate> fates;

  std::unique_ptr<varnel::process::WorkerChannel> Start(const std::vector<std::string>& arguments,
                                                        std::string& error) override {
    // The worker that lists the adapters has none of its own.
    const auto adapter = std::find(arguments.begin(), arguments.end(), "--adapter");
    const std::string id = adapter == arguments.end() ? "lister" : *(adapter + 1);
    const WorkerScript& script = scripts.at(id);
    if (!script.starts) {
      error = "no pipe for the worker: Too many open files";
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

// The log as the gang writes it: every line, or a refusal.
class RecordingLog : public varnel::AppendLog {
 public:
  bool AppendLine(const std::string& line, std::string& error) override {
    if (refuses) {
      error = "No space left on device";
      return false;
    }
    lines.push_back(line);
    return true;
  }
  void WhileWaitingForLock(std::function<void()>) override {}
  bool refuses = false;
  std::vector<std::string> lines;
};

// The rows as a window would show them: every step and percent each row was given, each chip's
// end, and how often they were refreshed.
class RecordingRows : public varnel::gang::GangRows {
 public:
  struct Row {
    std::vector<std::string> steps;  // each new step once
    int percent = 0;
    std::vector<GangChipResult> ends;
  };

  void Show(size_t row, const std::string& step, int percent) override {
    Row& shown = RowAt(row);
    if (shown.steps.empty() || shown.steps.back() != step) shown.steps.push_back(step);
    shown.percent = percent;
  }
  void ShowEnd(size_t row, const GangChipResult& chip) override {
    EXPECT_FALSE(closed);
    RowAt(row).ends.push_back(chip);
  }
  void Refresh() override { ++refreshes; }
  void Close() override { closed = true; }

  bool AnyRowAt(const std::string& step) const {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
      return std::find(row.steps.begin(), row.steps.end(), step) != row.steps.end();
    });
  }

  std::vector<Row> rows;
  int refreshes = 0;
  bool closed = false;

 private:
  Row& RowAt(size_t row) {
    if (rows.size() <= row) rows.resize(row + 1);
    return rows[row];
  }
};

struct GangFixture {
  GangFixture() {
    image.sha256 = std::string(64, 'a');
    setup.silenceLimit = std::chrono::milliseconds(50);
    setup.lookInterval = std::chrono::milliseconds(5);
    setup.launcher = &launcher;
    setup.log = &log;
    setup.logFileName = "gang.log";
    setup.logFacts.host = "bench";
    setup.logFacts.tool = "varnel-cli test";
    setup.logFacts.imageFile = "fw.bin";
    setup.logFacts.image = &image;
  }
  void Add(const std::string& id, const WorkerScript& script) {
    setup.adapterIds.push_back(id);
    launcher.scripts[id] = script;
  }
  // The lines of the log that name `id`.
  std::vector<json> LinesOf(const std::string& id) const {
    std::vector<json> found;
    for (const std::string& line : log.lines) {
      EXPECT_EQ(line.back(), '\n');
      const json parsed = json::parse(line);
      if (parsed.value("adapter", "") == id) found.push_back(parsed);
    }
    return found;
  }

  varnel::LoadedImage image;
  ScriptedLauncher launcher;
  RecordingLog log;
  RecordingRows rows;
  varnel::gang::GangSetup setup;
};

// The line a worker sends for its job, as the gang appends it.
constexpr const char* kSuccessRecord =
    R"(#gang record {"adapter":"reports","outcome":"success","set":1})"
    "\n";

// Whatever becomes of a worker, its chip gets a result line and exactly one log line (the
// worker's own, else the gang's, saying why), and no worker outlives the set: one that dies
// fails its chip as an early end, one that stalls once it has begun to send is killed, one that
// never starts or refuses the image is not started. A slow start (a large image loading) is no
// stall.
TEST(GangSet, EveryWorkerEndsWithAResultAndOneLogLine) {
  struct Case {
    const char* id;
    WorkerScript script;
    int exitStatus;
    const char* outcomeName;
    std::vector<std::string> explanations;
    std::vector<std::string> notes;
    bool killed;
    const char* logDetail;  // the detail of the chip's line; null: the worker's own line
  };
  const Case cases[] = {
      {"reports",
       {true,
        std::string("#gang alive\n#gang step Program...\nReset device failed.\n"
                    "#gang problem a note\n") +
            kSuccessRecord + "#gang result 1 verify-false Verify false! 1\n",
        true, 1},
       1,
       "verify-false",
       {"a note"},
       {"Reset device failed."},
       false,
       nullptr},
      {"dies",  // SIGKILL in the middle of its program pass, its record cut short
       {true, "#gang step Program...\n#gang percent 40\n#gang record {\"adapter\":\"dies\"", true,
        137},
       1,
       "ended-early",
       {"the worker ended without a result (ended by signal 9): the chip may be partly "
        "programmed"},
       {},
       false,
       "the worker ended without a result (ended by signal 9): the chip may be partly "
       "programmed"},
      {"stalls",
       {true, "#gang alive\n#gang step Program...\n", false, 0},
       1,
       "ended-early",
       {"the worker went silent and was ended: the chip may be partly programmed"},
       {},
       true,
       "the worker went silent and was ended: the chip may be partly programmed"},
      {"never-starts",
       {false, "", true, 0},
       2,
       "not-started",
       {"not started: no pipe for the worker: Too many open files; nothing was sent"},
       {},
       false,
       "not started: no pipe for the worker: Too many open files; nothing was sent"},
      {"refuses-the-image",
       {true, "#gang problem fw.bin changed since it was loaded\n#gang result 2 not-started x\n",
        true, 2},
       2,
       "not-started",
       {"not started: fw.bin changed since it was loaded; nothing was sent"},
       {},
       false,
       "not started: fw.bin changed since it was loaded; nothing was sent"},
      {"loads-slowly",
       {true,
        R"(#gang alive
#gang record {"adapter":"loads-slowly","outcome":"success","set":1}
#gang result 0 success Verify Successfully!
)",
        true, 0, std::chrono::milliseconds(300)},
       0,
       "success",
       {},
       {},
       false,
       nullptr},
  };
  GangFixture gang;
  for (const Case& c : cases) gang.Add(c.id, c.script);

  const varnel::gang::GangSetResult result = varnel::gang::RunGangSet(gang.setup, 1, gang.rows);
  ASSERT_EQ(result.chips.size(), std::size(cases));
  EXPECT_EQ(result.stopSignal, 0);
  EXPECT_EQ(gang.log.lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const GangChipResult& chip = result.chips[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(chip.adapterId, c.id);
    EXPECT_EQ(chip.exitStatus, c.exitStatus);
    EXPECT_EQ(chip.outcomeName, c.outcomeName);
    EXPECT_EQ(chip.explanations, c.explanations);
    EXPECT_EQ(chip.notes, c.notes);
    EXPECT_FALSE(chip.haltReason.has_value());
    if (c.script.starts) {
      EXPECT_TRUE(gang.launcher.fates[c.id].waited);
      EXPECT_EQ(gang.launcher.fates[c.id].killed, c.killed);
    }
    const std::vector<json> lines = gang.LinesOf(c.id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("set"), 1);
    if (c.logDetail == nullptr) continue;  // the worker's own, passed on as it came
    EXPECT_EQ(lines[0].at("outcome"), c.outcomeName);
    EXPECT_EQ(lines[0].at("detail"), c.logDetail);
    EXPECT_EQ(lines[0].at("exit"), c.exitStatus);
    EXPECT_EQ(lines[0].at("image"), "fw.bin");
    EXPECT_EQ(lines[0].at("program"), "not-run");
  }
}

// The rows follow each job's steps and percent as its worker sends them, and every chip's row
// gets its end exactly once, the same result the set returns, before the rows are closed: a
// worker that never started as well as one that died.
TEST(GangSet, RowsGetTheirStepsAndEachChipItsEnd) {
  GangFixture gang;
  gang.Add("passes", {true, std::string("#gang alive\n#gang step Program...\n#gang percent 50\n"
                                        "#gang step Verify...\n#gang percent 100\n") +
                                R"(#gang record {"adapter":"passes","outcome":"success","set":1})"
                                "\n#gang result 0 success Verify Successfully!\n"});
  gang.Add("never-starts", {false, ""});
  gang.Add("dies", {true, "#gang step Program...\n#gang percent 40\n", true, 137});
  const varnel::gang::GangSetResult result = varnel::gang::RunGangSet(gang.setup, 1, gang.rows);

  ASSERT_EQ(gang.rows.rows.size(), 3u);
  EXPECT_EQ(gang.rows.rows[0].steps, (std::vector<std::string>{"Program...", "Verify..."}));
  EXPECT_EQ(gang.rows.rows[0].percent, 100);
  EXPECT_TRUE(gang.rows.rows[1].steps.empty());
  EXPECT_EQ(gang.rows.rows[2].steps, std::vector<std::string>{"Program..."});
  EXPECT_EQ(gang.rows.rows[2].percent, 40);
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(gang.rows.rows[row].ends.size(), 1u);
    EXPECT_EQ(gang.rows.rows[row].ends[0].shortText, result.chips[row].shortText);
    EXPECT_EQ(gang.rows.rows[row].ends[0].Passed(), result.chips[row].Passed());
  }
  EXPECT_EQ(gang.rows.rows[0].ends[0].shortText, "Verify Successfully!");
  EXPECT_TRUE(gang.rows.closed);
  EXPECT_GT(gang.rows.refreshes, 0);
}

// A stop asked for while the set runs (a window closed, as Ctrl-C for the console) is passed on
// to every worker still running: one that stops sends its own interrupted line, one that does
// not stop within the grace is ended; every chip has exactly one log line and the set ends with
// the stop's status.
TEST(GangSet, AStopAskedMidSetReachesEveryWorkerAndEveryChipIsLoggedOnce) {
  GangFixture gang;
  gang.setup.silenceLimit = std::chrono::seconds(30);
  gang.setup.stopGrace = std::chrono::milliseconds(100);
  gang.setup.pendingStop = [&gang] { return gang.rows.AnyRowAt("Program...") ? SIGINT : 0; };
  gang.Add("done",
           {true, std::string(R"(#gang record {"adapter":"done","outcome":"success","set":1})") +
                      "\n#gang result 0 success Verify Successfully!\n"});
  WorkerScript obeys{true, "#gang alive\n#gang step Program...\n", false};
  obeys.outputOnStop =
      "#gang problem interrupted by SIGINT\n"
      R"(#gang record {"adapter":"obeys","outcome":"interrupted","set":1})"
      "\n#gang result 130 interrupted Interrupted!\n";
  gang.Add("obeys", obeys);
  gang.Add("ignores", {true, "#gang alive\n#gang step Program...\n", false});
  const varnel::gang::GangSetResult result = varnel::gang::RunGangSet(gang.setup, 1, gang.rows);

  EXPECT_EQ(result.stopSignal, SIGINT);
  EXPECT_EQ(varnel::gang::GangExitStatus(result), 128 + SIGINT);
  EXPECT_EQ(gang.log.lines.size(), 3u);
  for (const char* id : {"done", "obeys", "ignores"}) {
    EXPECT_EQ(gang.LinesOf(id).size(), 1u) << id;
  }
  EXPECT_EQ(result.chips[0].outcomeName, "success");
  EXPECT_EQ(gang.launcher.fates["obeys"].askedToStop, SIGINT);
  EXPECT_FALSE(gang.launcher.fates["obeys"].killed);
  EXPECT_EQ(result.chips[1].outcomeName, "interrupted");
  EXPECT_EQ(result.chips[1].exitStatus, 130);
  EXPECT_EQ(gang.launcher.fates["ignores"].askedToStop, SIGINT);
  EXPECT_TRUE(gang.launcher.fates["ignores"].killed);
  EXPECT_EQ(result.chips[2].outcomeName, "ended-early");
  EXPECT_EQ(result.chips[2].explanations.back(),
            "the worker did not stop and was ended: the chip may be partly programmed");
  for (const auto& row : gang.rows.rows) EXPECT_EQ(row.ends.size(), 1u);
}

// A line the log cannot take stops the run as it stops a job alone: the chip's result is still
// told, with why, and the run ends with the log's status.
TEST(GangSet, ALogThatCannotBeWrittenHaltsWithItsStatus) {
  GangFixture gang;
  gang.log.refuses = true;
  gang.Add("reports", {true, std::string(kSuccessRecord) + "#gang result 0 success Verify!\n"});
  gang.Add("dies", {true, "#gang step Program...\n", true, 137});
  const varnel::gang::GangSetResult result = varnel::gang::RunGangSet(gang.setup, 1, gang.rows);
  for (const GangChipResult& chip : result.chips) {
    SCOPED_TRACE(chip.adapterId);
    EXPECT_EQ(chip.exitStatus, 2);
    EXPECT_EQ(chip.haltReason, "the log cannot be written");
    EXPECT_EQ(chip.explanations.back(), "cannot write the log gang.log: No space left on device");
  }
}

// The line the gang writes for a chip whose worker gave none carries the serial number the gang
// reserved for that chip, as the worker's own line would: a number in a chip is never unlogged.
TEST(GangSet, TheGangsLineOfALostChipCarriesItsSerialNumber) {
  GangFixture gang;
  gang.Add("dies", {true, "#gang step Program...\n", true, 137});
  gang.Add("never-starts", {false, "", true, 0});
  gang.setup.adapterSerials = {1007, 1008};
  varnel::gang::RunGangSet(gang.setup, 1, gang.rows);
  EXPECT_EQ(gang.LinesOf("dies").at(0).at("serial"), 1007);
  EXPECT_EQ(gang.LinesOf("never-starts").at(0).at("serial"), 1008);
}

// The gang asks for its adapters through a worker: the IDs it lists, or why there is none to
// program, as text for whoever shows it; a library that hangs in the listing is ended by the
// silence limit, never hangs the gang, and a stop ends the listing at once.
TEST(GangAdapterListing, IdsOrWhyNone) {
  struct Case {
    const char* name;
    WorkerScript script;
    int stop;  // pending from the start
    std::optional<std::vector<std::string>> ids;
    int exitStatus;
    std::vector<std::string> workerLines;
    std::string failure;
  };
  const Case cases[] = {
      {"lists",
       {true,
        "#gang alive\nReset device failed.\n#gang adapter 1-1\n#gang adapter 1-1.2\n"
        "#gang result 0 adapters \n"},
       0,
       std::vector<std::string>{"1-1", "1-1.2"},
       0,
       {"Reset device failed."},
       ""},
      {"finds none",
       {true,
        "#gang alive\nvarnel-cli: no adapter found (link library q.so)\n"
        "#gang result 3 adapters \n",
        true, 3},
       0,
       std::nullopt,
       3,
       {"varnel-cli: no adapter found (link library q.so)"},
       ""},
      {"hangs in the library",
       {true, "#gang alive\n", false},
       0,
       std::nullopt,
       3,
       {},
       "the link library did not answer within 0 s while listing the adapters: the listing was "
       "ended"},
      {"cannot start",
       {false, ""},
       0,
       std::nullopt,
       3,
       {},
       "cannot list the adapters: no pipe for the worker: Too many open files"},
      {"stopped", {true, "#gang alive\n", false}, SIGTERM, std::nullopt, 128 + SIGTERM, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLauncher launcher;
    launcher.scripts["lister"] = c.script;
    varnel::gang::GangSetup setup;
    setup.launcher = &launcher;
    setup.silenceLimit = std::chrono::milliseconds(50);
    setup.lookInterval = std::chrono::milliseconds(5);
    setup.pendingStop = [&c] { return c.stop; };
    int refreshes = 0;
    const varnel::gang::GangAdapterListing listing =
        varnel::gang::ListGangAdaptersThroughWorker("q.so", setup, [&refreshes] { ++refreshes; });
    EXPECT_EQ(listing.ids, c.ids);
    if (!c.ids) {
      EXPECT_EQ(listing.exitStatus, c.exitStatus);
    }
    EXPECT_EQ(listing.workerLines, c.workerLines);
    EXPECT_EQ(listing.failure, c.failure);
    if (c.script.starts) {
      EXPECT_TRUE(launcher.fates["lister"].waited);
      EXPECT_GT(refreshes, 0);
    }
  }
}

}  // namespace
