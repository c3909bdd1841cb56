#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// A shell command run to its end: what it printed (standard error too, when the command sends it
// there) and its exit status, -1 when it did not exit by itself.
struct ShellRun {
  std::string output;
  int exitStatus = -1;
};

inline ShellRun RunShellCommand(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
