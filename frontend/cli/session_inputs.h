#pragma once

#include <optional>

#include "cli/command_line.h"
#include "report/job_inputs.h"

namespace varnel::cli {

// The log, image and expected SHA-256 of the command line opened, loaded and checked
// (report/job_inputs.h), the image in --format or the format its extension names.
std::optional<JobInputsRefusal> OpenCommandLineInputs(const CommandLine& commandLine,
                                                      JobInputs& inputs);

// What every varnel-cli session that programs chips has before its first one, on the console:
// the log open, the image loaded once with its fingerprint printed, and the image checked
// against --expect-sha256. Nothing when the session cannot start: the line that says why is
// printed on standard error, and the exit status is kUsageOrFileError.
std::optional<JobInputs> OpenSessionInputs(const CommandLine& commandLine);

}  // namespace varnel::cli
