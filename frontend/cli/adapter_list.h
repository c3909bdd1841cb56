#pragma once

#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "job/front_end.h"
#include "job/link_adapters.h"
#include "report/job_outcome.h"

namespace varnel::cli {

// varnel-cli --list-adapters: one line per attached adapter on `out`, its ID and, where the
// system shows them, its device nodes. 0 when at least one adapter is attached; kNoAdapter
// (with a line on `err`) when none is, the link library cannot be loaded or cannot list them;
// kAdapterBusy when a library without adapter IDs could not be asked because a job holds the
// adapter.
ExitStatus ListAdapters(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

// A listing that leaves no adapter to work with (the library of `frontEnd` cannot be loaded, it
// could not list the system's devices, or it listed none): its line on `err` and kNoAdapter.
// Nothing for any other listing, some adapters or a busy one.
std::optional<ExitStatus> NoAdapterListed(const LinkAdapters& adapters, const FrontEnd& frontEnd,
                                          std::FILE* err);

}  // namespace varnel::cli
