#pragma once

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "os/append_log.h"
#include "report/loaded_image.h"

namespace varnel::cli {

// What every varnel-cli run that programs chips has before its first one: the log open (a run
// whose jobs cannot be recorded programs no chip), the image loaded once with its fingerprint
// printed, and the image checked against --expect-sha256.
struct PreparedRun {
  std::unique_ptr<AppendLog> log;  // null without --log
  LoadedImage image;
};

// Nothing when the run cannot start: the line that says why is printed on standard error, and
// the exit status is kUsageOrFileError.
std::optional<PreparedRun> PrepareRun(const CommandLine& commandLine);

}  // namespace varnel::cli
