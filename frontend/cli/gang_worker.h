#pragma once

#include <string>

#include "cli/command_line.h"

namespace varnel::cli {

// varnel-cli as one worker of a --gang run (CommandLine::gangWorkerSet set): one job on the
// --adapter it was given, told to the starting run by the gang protocol (gang/gang_protocol.h) on
// standard output instead of the console's lines, its log line (with its set's number) included
// for the gang to append. Returns the exit status the job alone would give.
int RunGangWorker(const CommandLine& commandLine, const std::string& tool);

// varnel-cli as the worker that lists the adapters for a --gang run (CommandLine::
// gangWorkerLists): the gang never calls into the link library itself, so a library that hangs
// is ended by the gang's silence limit. Each ID as a protocol line, then a result whose exit
// status is --list-adapters' own (0, or kNoAdapter with the line that says why).
int RunGangAdapterLister(const CommandLine& commandLine);

}  // namespace varnel::cli
