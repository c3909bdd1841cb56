/*
 * Runs the command-line program as a real process against simulated adapters and checks what it
 * leaves behind: exit status, printed text, log line and the target memory dumped at its end. All
 * tests but the signal one build a shell command that sets the environment variable, run it to
 * completion and only then look at the output and at files in a temporary folder. The signal test
 * spawns the program directly, because it needs the process ID and has to act while the job is
 * still running.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "shell_command.h"
#include "temp_folder.h"

// varnel-cli loading the stand-alone virtual link library by file name, configured through
// VARNEL_VIRTUAL_ADAPTER, with the target memory dumped when the program ends.
namespace {

// Until a run fills it in, the status is -1, which no normal exit gives. An empty memory also
// stands for a dump that was never written.
struct CliRun {
  int exitStatus = -1;
  std::string output;  // standard output and error
  std::vector<uint8_t> memory;
};

// Runs one job through the shell and waits for it. The arguments are put between single quotes, so
// neither setup nor a path may contain one.
CliRun RunCli(const TempFolder& folder, const std::string& image, const std::string& setup) {
  const std::string dump = folder.File("memory.bin");
  // A dump left by an earlier run in the same folder would be taken for this run's if the program
  // ended without writing one.
  std::remove(dump.c_str());
  const std::string command = "VARNEL_VIRTUAL_ADAPTER='" + setup + ",memory-dump=" + dump +
                              "' '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK "' '" + image +
                              "' 2>&1";
  const ShellRun shell = RunShellCommand(command);
  CliRun run;
  run.output = shell.output;
  run.exitStatus = shell.exitStatus;
  std::ifstream file(dump, std::ios::binary);
  // If the file is missing, both iterators compare equal at once and the result is an empty
  // vector, not an error.
  run.memory.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return run;
}

// True when the memory starts with the image and each byte after it is 0xFF. The size test has to
// come first, or std::equal would read past a short dump; an empty dump therefore fails against a
// non-empty image.
bool Holds(const std::vector<uint8_t>& memory, const std::vector<uint8_t>& image) {
  return memory.size() >= image.size() && std::equal(image.begin(), image.end(), memory.begin()) &&
         std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(image.size()), memory.end(),
                     [](uint8_t b) { return b == 0xFF; });
}

TEST(CliWithVirtualAdapter, ResultsExitStatusAndTargetMemory) {
  struct Case {
    const char* setup;
    int exitStatus;
    // Looked for anywhere in the output; null skips the check.
    const char* lastLine;
    // False demands a mismatch, which a missing dump satisfies as well.
    bool programmed;
  };
  // With flip=100:0x01 one byte reads back differently, hence the count 1 in the verify line, exit
  // status 1 and a dump that does not match the image.
  const Case cases[] = {
      {"memory=1M", 0, "Verify Successfully!", true},
      {"report-length=9", 0, "Verify Successfully!", true},
      {"report-length=64,delay-us=10", 0, "Verify Successfully!", true},
      {"flip=100:0x01", 1, "Verify false! 1", false},
      {"drop-after=40", 1, "Program fail!", false},
      {"no-adapter", 3, nullptr, false},
  };
  TempFolder folder;
  const std::vector<uint8_t> image = ImageBytes(4096, 3);
  const std::string file = folder.Write("image.bin", image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    const CliRun run = RunCli(folder, file, c.setup);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    if (c.lastLine != nullptr) {
      EXPECT_NE(run.output.find(c.lastLine), std::string::npos) << run.output;
    }
    EXPECT_EQ(Holds(run.memory, image), c.programmed);
    // Checked for the failing setups too: a faulty adapter may end the job, but must not lead to
    // reported protocol errors.
    EXPECT_EQ(run.output.find("protocol errors"), std::string::npos) << run.output;
  }
}

TEST(CliWithVirtualAdapter, BadSetupIsReportedAndNoAdapterIsFound) {
  TempFolder folder;
  // The status is 3, the same as for a missing adapter, so only the message tells a bad key from
  // an adapter that is not there.
  const CliRun run = RunCli(folder, folder.Write("x.bin", ImageBytes(64)), "frobnicate=1");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.output.find("VARNEL_VIRTUAL_ADAPTER: unknown key 'frobnicate'"), std::string::npos)
      << run.output;
}

// Each adapter on a line of its own, in port order; none attached, or no listing of the
// system's devices, is exit status 3.
TEST(CliWithVirtualAdapter, ListsTheAttachedAdaptersInPortOrder) {
  // Appends the program's output to out and returns its exit status, or -1 if the pipe could not
  // be opened or the program was ended by a signal.
  const auto list = [](const std::string& setup, std::string& out) {
    const std::string command = "VARNEL_VIRTUAL_ADAPTER='" + setup +
                                "' '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK
                                "' --list-adapters 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  // Eleven adapters tell port order from text order: sorted as text, virtual-10 would come before
  // virtual-2. The flip set for adapter 3 must not show in the listing.
  EXPECT_EQ(list("adapters=11,flip@3=5", out), 0) << out;
  std::string expected;
  for (int port = 1; port <= 11; ++port) expected += "virtual-" + std::to_string(port) + "\n";
  EXPECT_EQ(out, expected);

  // The lambda only appends, so the text of the previous call has to go before a whole-string
  // comparison.
  out.clear();
  EXPECT_EQ(list("no-adapter", out), 3);
  EXPECT_EQ(out, "varnel-cli: no adapter found (link library " VIRTUAL_QUORLINK ")\n");

  out.clear();
  EXPECT_EQ(list("fail-discovery=1", out), 3);
  EXPECT_EQ(out, "varnel-cli: the link library " VIRTUAL_QUORLINK " could not list the adapters\n");
}

// --adapter picks one adapter of several: only that one is programmed, and an ID that is not
// attached sends nothing and names those that are.
TEST(CliWithVirtualAdapter, RunsOnTheAdapterAskedFor) {
  TempFolder folder;
  const std::vector<uint8_t> image = ImageBytes(4096, 5);
  const std::string file = folder.Write("image.bin", image);
  const std::string second = folder.File("second.bin");
  // Every call uses the same three adapters: the first has a flipped cell and the second dumps its
  // memory, so the result shows which of them did the job.
  const auto run = [&](const std::string& options, std::string& out) {
    // The checks for an empty second memory rely on this: the dump of the earlier successful call
    // would still be there otherwise.
    std::remove(second.c_str());
    const std::string command =
        "VARNEL_VIRTUAL_ADAPTER='adapters=3,flip@1=100,memory-dump@2=" + second +
        "' '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK "' " + options + " '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const auto secondMemory = [&] {
    std::ifstream dump(second, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(dump),
                                std::istreambuf_iterator<char>());
  };

  std::string out;
  const std::string log = folder.File("jobs.log");
  EXPECT_EQ(run("--adapter virtual-2 --log '" + log + "'", out), 0) << out;
  EXPECT_TRUE(Holds(secondMemory(), image));
  std::ifstream logFile(log);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  const std::string logText((std::istreambuf_iterator<char>(logFile)),
                            std::istreambuf_iterator<char>());
  EXPECT_NE(logText.find("\"adapter\":\"virtual-2\",\"outcome\":\"success\""), std::string::npos)
      << logText;

  out.clear();
  EXPECT_EQ(run("--adapter=virtual-9", out), 3) << out;
  EXPECT_NE(out.find("varnel-cli: no adapter virtual-9 attached (attached: virtual-1, virtual-2, "
                     "virtual-3; link library " VIRTUAL_QUORLINK ")\n"),
            std::string::npos)
      << out;
  // The job must be refused before its program pass starts, not fail in the middle of it.
  EXPECT_EQ(out.find("Program..."), std::string::npos) << out;
  EXPECT_TRUE(secondMemory().empty());

  // Without --adapter the first in port order, whose flipped cell shows.
  out.clear();
  EXPECT_EQ(run("", out), 1) << out;
  EXPECT_NE(out.find("Verify false! 1"), std::string::npos) << out;
  EXPECT_TRUE(secondMemory().empty());
}

// A missing file gives an empty string, so the comparisons that follow fail instead of throwing.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reader that goes away after the first line must not cut the job short: the job goes on to
// the end and exits with its own result.
TEST(CliWithVirtualAdapter, ClosedPipeDoesNotEndTheJob) {
  TempFolder folder;
  const std::vector<uint8_t> image = ImageBytes(64 * 1024, 7);
  const std::string file = folder.Write("image.bin", image);
  const std::string dump = folder.File("memory.bin");
  const std::string status = folder.File("status");
  // The pipeline's status is that of head, so the subshell writes the program's own status to a
  // file. The delay slows the job so that it still has output to write after head has taken one
  // line and closed the pipe.
  const std::string command = "( VARNEL_VIRTUAL_ADAPTER='delay-us=100,memory-dump=" + dump +
                              "' '" VARNEL_CLI "' --link '" VIRTUAL_QUORLINK "' '" + file +
                              "' 2>/dev/null; echo $? >'" + status + "' ) | head -n1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Slurp(status), "0\n");
  const std::string memory = Slurp(dump);
  EXPECT_TRUE(Holds(std::vector<uint8_t>(memory.begin(), memory.end()), image));
}

// SIGHUP (the terminal closed), SIGINT and SIGTERM stop the job at its next packet, with a line
// that the chip may be partly programmed, the job's log line and the exit status of the signal;
// the time-out only catches a job that never stops.
TEST(CliWithVirtualAdapter, StopSignalEndsTheJobWithItsLogLineAndExitStatus) {
  TempFolder folder;
  const std::string file = folder.Write("image.bin", ImageBytes(64 * 1024, 7));
  // The expected status is 128 plus the signal number: 1 gives 129, 2 gives 130 and 15 gives 143.
  for (const auto& [signal, name, exitStatus] :
       {std::tuple{SIGHUP, "SIGHUP", 129}, std::tuple{SIGINT, "SIGINT", 130},
        std::tuple{SIGTERM, "SIGTERM", 143}}) {
    SCOPED_TRACE(name);
    const std::string logFile = folder.File(std::string(name) + ".log");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Standard error goes to a file of its own so that it can be compared whole. All three rounds
    // share that file, and O_TRUNC drops the text of the round before.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, folder.File("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn takes pointers to non-const char, so the arguments are kept in local strings
    // that outlive the call.
    std::string program = VARNEL_CLI, link = "--link", library = VIRTUAL_QUORLINK, image = file,
                log = "--log=" + logFile;
    char* argv[] = {program.data(), link.data(), library.data(), log.data(), image.data(), nullptr};
    // This is the child's entire environment; nothing is inherited from the test.
    std::string setup = "VARNEL_VIRTUAL_ADAPTER=delay-us=1000";
    char* envp[] = {setup.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, the reading loop after the child's exit would never see
    // the end of the pipe.
    close(out[1]);

    // Once the program pass has begun, the chip is being written.
    std::string printed;
    char buffer[256];
    // The text is gathered across reads because the marker may arrive split between two of them.
    // The loop also ends when the child closes its output early.
    for (ssize_t n; printed.find("Program...\n") == std::string::npos &&
                    (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      printed.append(buffer, static_cast<size_t>(n));
    }
    kill(child, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A return of 0 means the child is still running. Past the deadline it is killed and then
    // reaped with a blocking wait, so no process outlives the test.
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "varnel-cli did not stop";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Collects what was printed between the marker and the exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      printed.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), exitStatus);
    EXPECT_EQ(Slurp(folder.File("err")), std::string("varnel-cli: interrupted by ") + name +
                                             ": the chip may be partly programmed\n");
    // Its absence shows that the program pass was cut short rather than completed before the
    // signal took effect.
    EXPECT_EQ(printed.find("Program OK!"), std::string::npos) << printed;
    const std::string logLine = Slurp(logFile);
    // The first element is spelled out as std::string because all elements of the braced list must
    // have the same type.
    for (const std::string& member :
         {std::string("\"outcome\":\"interrupted\""), "\"signal\":\"" + std::string(name) + "\"",
          "\"exit\":" + std::to_string(exitStatus)}) {
      EXPECT_NE(logLine.find(member), std::string::npos) << logLine;
    }
    // One newline means one log entry: the interrupted job must be logged once.
    EXPECT_EQ(std::count(logLine.begin(), logLine.end(), '\n'), 1) << logLine;
  }
}

}  // namespace
