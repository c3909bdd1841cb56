#pragma once

#include <string>

#include "cli/command_line.h"

namespace varnel::cli {

// varnel-cli's session for a job command line: loads the image once and prints its fingerprint,
// refuses it when --expect-sha256 differs, then programs one chip, or chip after chip with
// --series, appending each job to the --log file. Returns the exit status. tool names the
// program and its version for the log ("varnel-cli 1.0.0").
int RunConsoleSession(const CommandLine& commandLine, const std::string& tool);

}  // namespace varnel::cli
