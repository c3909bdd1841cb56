#pragma once

#include <string>

#include "cli/command_line.h"

namespace varnel::cli {

// varnel-cli as one worker of a --gang run (CommandLine::gangWorkerSet set): one job on the
// --adapter it was given, told to the starting run by the gang protocol (cli/gang_protocol.h) on
// standard output instead of the console's lines, and appended to the --log with its set's
// number. Returns the exit status the job alone would give.
int RunGangWorker(const CommandLine& commandLine, const std::string& tool);

}  // namespace varnel::cli
