/*
 * Starts one child process, waits for it to end and turns the kernel's account of it into a
 * CliOutcome. The clock runs from just before the spawn until the child is reaped, so process
 * start-up counts as job time. A failed spawn returns early, with the exit status still -1 and a
 * message in place of the child's standard error.
 */
#include "cli_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "child_environment.h"

namespace bench {

CliOutcome RunCliProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& adapterSetup, const std::string& errorFile) {
  ChildEnvironment environment(adapterSetup);
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of texts, so texts must be complete before this loop and
  // outlive the spawn.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);

  CliOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.Variables());
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    outcome.errorOutput = "cannot start " + program;
    return outcome;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto secondsOf = [](const timeval& time) { return time.tv_sec + time.tv_usec * 1e-6; };
  outcome.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  // Linux gives ru_maxrss in KiB: 51200 becomes 50 MiB.
  outcome.maxResidentMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // A child ended by a signal has no exit code and reports -1.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errors(errorFile);
  std::stringstream text;
  text << errors.rdbuf();
  outcome.errorOutput = text.str();
  return outcome;
}

}  // namespace bench
