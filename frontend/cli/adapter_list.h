#pragma once

#include <cstdio>

#include "cli/command_line.h"
#include "report/job_outcome.h"

namespace varnel::cli {

// varnel-cli --list-adapters: one line per attached adapter on `out`, its ID and, where the
// system shows them, its device nodes. 0 when at least one adapter is attached; kNoAdapter
// (with a line on `err`) when none is, the link library cannot be loaded or cannot list them;
// kAdapterBusy when a library without adapter IDs could not be asked because a job holds the
// adapter.
ExitStatus ListAdapters(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace varnel::cli
