#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "shell_command.h"
#include "temp_folder.h"

// Every row of the outcome table, each provoked on the virtual adapter the way its documentation
// says (one a link library that raises an error, which the virtual adapter's library never does),
// checked by what an operator sees: the exit status, the last status text and the log line.
namespace {

struct Outcome {
  int exitStatus = -1;
  std::string output;    // standard output and standard error
  std::string lastLine;  // of standard output
  nlohmann::json logLine;
};

std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

nlohmann::json LastLogLine(const std::string& log) {
  std::ifstream file(log);
  std::string line, last;
  while (std::getline(file, line)) last = line;
  return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}

// environment: NAME=value words put before the command; link: the --link file, or none.
Outcome RunCli(const TempFolder& folder, const std::string& environment, const std::string& link,
               const std::string& options, const std::string& image) {
  const std::string log = folder.File("outcome.log");
  const std::string errors = folder.File("stderr.txt");
  std::remove(log.c_str());
  const std::string command =
      environment + " " + Quoted(VARNEL_CLI) + (link.empty() ? "" : " --link " + Quoted(link)) +
      " --log " + Quoted(log) + " " + options + " " + Quoted(image) + " 2>" + Quoted(errors);
  const ShellRun run = RunShellCommand(command);
  std::ifstream errorText(errors);
  Outcome outcome;
  outcome.output = run.output + std::string(std::istreambuf_iterator<char>(errorText), {});
  outcome.lastLine = LastLine(run.output);
  outcome.exitStatus = run.exitStatus;
  outcome.logLine = LastLogLine(log);
  return outcome;
}

std::string VirtualAdapterKeys(const std::string& keys) {
  return "VARNEL_VIRTUAL_ADAPTER=" + Quoted(keys);
}

TEST(OutcomeTable, EveryRowOnTheVirtualAdapter) {
  struct Row {
    const char* what;
    std::string environment;
    std::string link;
    bool emptyImage;
    const char* outcome;
    int exitStatus;
    const char* text;      // a line varnel-cli prints for it
    const char* lastWord;  // the last line of its standard output: the outcome's short text
  };
  const std::string virtualLink = VIRTUAL_QUORLINK;
  const Row rows[] = {
      {"whole job", VirtualAdapterKeys(""), virtualLink, false, "success", 0,
       "Verify Successfully!", "Verify Successfully!"},
      {"packet given up", VirtualAdapterKeys("drop-after=40"), virtualLink, false, "program-fail",
       1, "Program fail!", "Program fail!"},
      {"lead-in reset refused", VirtualAdapterKeys("refuse-reset=1"), virtualLink, false,
       "program-fail", 1,
       "the lead-in step could not open the link (the adapter refused its reset)", "Program fail!"},
      {"preparation reset refused", VirtualAdapterKeys("refuse-reset=2"), virtualLink, false,
       "program-fail", 1,
       "the preparation step could not open the link (the adapter refused its reset)",
       "Program fail!"},
      {"closing check reset refused", VirtualAdapterKeys("refuse-reset=4"), virtualLink, false,
       "program-fail", 1, "the adapter did not answer the closing check of the program step",
       "Program fail!"},
      {"flipped cell", VirtualAdapterKeys("flip=100:0x04"), virtualLink, false, "verify-false", 1,
       "Verify false! 1", "Verify false! 1"},
      {"verify reset refused", VirtualAdapterKeys("refuse-reset=5"), virtualLink, false,
       "verify-not-opened", 1,
       "the verify step could not open the link (the adapter refused its reset)", "Not verified!"},
      {"finish reset refused", VirtualAdapterKeys("refuse-reset=6"), virtualLink, false,
       "finish-not-sent", 1,
       "the finish step could not open the link (the adapter refused its reset)",
       "Finish not sent!"},
      {"empty image", VirtualAdapterKeys(""), virtualLink, true, "nothing-verified", 1,
       "Nothing was verified: the image is empty", "Nothing verified!"},
      {"no adapter", VirtualAdapterKeys("no-adapter"), virtualLink, false, "no-adapter", 3,
       "no adapter found (link library", "No adapter found!"},
      {"program reset refused", VirtualAdapterKeys("refuse-reset=3"), virtualLink, false,
       "adapter-reset-refused", 3, "adapter found but it refused the reset",
       "Adapter reset refused!"},
      {"library missing", VirtualAdapterKeys(""), "/nonexistent/libquorlink.so", false,
       "library-not-loadable", 3, "cannot load the link library /nonexistent/libquorlink.so",
       "Link library not loadable!"},
      {"node not openable", VirtualAdapterKeys("unopenable"), virtualLink, false,
       "adapter-not-accessible", 5, "adapter found but not accessible", "Adapter not accessible!"},
      {"library raises an error", "FAKE_QUORLINK_DEVICE_INI=1x", FAKE_QUORLINK, false,
       "ended-early", 1, "the job ended early", "Job ended early!"},
  };
  TempFolder folder;
  const std::string image = folder.Write("image.bin", ImageBytes(4096, 7));
  const std::string empty = folder.Write("empty.bin", {});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome outcome =
        RunCli(folder, row.environment, row.link, "", row.emptyImage ? empty : image);
    EXPECT_EQ(outcome.exitStatus, row.exitStatus) << outcome.output;
    EXPECT_NE(outcome.output.find(row.text), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.lastLine, row.lastWord) << outcome.output;
    ASSERT_TRUE(outcome.logLine.is_object()) << outcome.output;
    EXPECT_EQ(outcome.logLine["outcome"], row.outcome);
    EXPECT_EQ(outcome.logLine["exit"], row.exitStatus);
  }
}

// The virtual library loaded as the default library (found first on the search path) is taken
// for the system's own: its jobs take the adapter's lock, so a second job meets a busy adapter.
TEST(OutcomeTable, BusyAdapterWithTheVirtualLibraryAsTheDefault) {
  TempFolder folder;
  const std::string image = folder.Write("image.bin", ImageBytes(16384, 2));
  const std::string libraryFolder = VIRTUAL_QUORLINK_DIR;
  CliProcess first({VARNEL_CLI, image},
                   {"LD_LIBRARY_PATH=" + libraryFolder, "VARNEL_VIRTUAL_ADAPTER=delay-us=2000"});
  ASSERT_TRUE(first.WaitFor("Program...")) << first.output;
  const Outcome second =
      RunCli(folder, "LD_LIBRARY_PATH=" + Quoted(libraryFolder) + " " + VirtualAdapterKeys(""), "",
             "", image);
  first.Signal(SIGTERM);
  first.Wait();
  EXPECT_EQ(second.exitStatus, 4) << second.output;
  EXPECT_NE(second.output.find("adapter busy: another job is using it"), std::string::npos)
      << second.output;
  EXPECT_EQ(second.logLine["outcome"], "adapter-busy");
}

// A stop signal while the image goes out: the record says that the program step began and was
// cut short, in step with the warning that the chip may be partly programmed.
TEST(OutcomeTable, InterruptedWhileProgrammingIsRecordedAsSuch) {
  TempFolder folder;
  const std::string image = folder.Write("image.bin", ImageBytes(16384, 4));
  const std::string log = folder.File("stop.log");
  CliProcess job({VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--log", log, image},
                 {"VARNEL_VIRTUAL_ADAPTER=delay-us=2000"});
  ASSERT_TRUE(job.WaitFor("Program...")) << job.output;
  job.Signal(SIGINT);
  EXPECT_EQ(job.Wait(), 130) << job.output;
  EXPECT_NE(job.output.find("may be partly programmed"), std::string::npos) << job.output;
  const nlohmann::json line = LastLogLine(log);
  ASSERT_TRUE(line.is_object());
  EXPECT_EQ(line["outcome"], "interrupted");
  EXPECT_EQ(line["signal"], "SIGINT");
  EXPECT_EQ(line["program"], "interrupted");
}

// An older library, without the functions that name adapters, cannot be told which adapter to
// open: the job says so in its own words, not as a library that could not be loaded.
TEST(OutcomeTable, LibraryThatCannotChooseTheAdapter) {
  TempFolder folder;
  const std::string image = folder.Write("image.bin", ImageBytes(256, 1));
  const Outcome outcome = RunCli(folder, "", FAKE_QUORLINK, "--adapter 1-1.2", image);
  EXPECT_EQ(outcome.exitStatus, 3) << outcome.output;
  EXPECT_NE(outcome.output.find("cannot choose adapter 1-1.2: it names no adapters"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("cannot load the link library"), std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.logLine["outcome"], "no-adapter");
}

}  // namespace
