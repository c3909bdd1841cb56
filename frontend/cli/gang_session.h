#pragma once

#include <string>

#include "cli/command_line.h"

namespace varnel::cli {

// varnel-cli --gang: loads the image once, prints its fingerprint and checks --expect-sha256,
// lists the adapters through a worker, then programs a chip on every attached adapter at once, one
// worker process per adapter, and prints one result line per adapter and logs one line per adapter;
// with --series set after set as the operator asks. Returns the exit status (GangExitStatus, or the
// series' own).
int RunGangSession(const CommandLine& commandLine, const std::string& tool);

}  // namespace varnel::cli
