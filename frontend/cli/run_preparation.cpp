/*
 * Takes a run through its preconditions in a fixed order: log, image, fingerprint, checksum. The
 * first one that fails prints its reason and returns nothing, and a log opened by then is released
 * with the local PreparedRun.
 */
#include "cli/run_preparation.h"

#include <cstdio>
#include <string>

#include "adapter/ascii_case.h"
#include "os/job_log_file.h"
#include "printable_text.h"
#include "varnel_error.h"

namespace varnel::cli {

std::optional<PreparedRun> PrepareRun(const CommandLine& commandLine) {
  PreparedRun run;
  if (!commandLine.logFile.empty()) {
    std::string error;
    run.log = OpenJobLog(commandLine.logFile, commandLine.imageFile, error);
    if (!run.log) {
      std::fprintf(stderr, "varnel-cli: cannot open the log %s: %s; nothing was programmed\n",
                   PrintableText(commandLine.logFile).c_str(), PrintableText(error).c_str());
      return std::nullopt;
    }
  }
  try {
    // The argument of value_or is evaluated even when a format was given, so ImageFormatOfFile
    // runs either way, inside the try.
    run.image = LoadImage(commandLine.imageFile,
                          commandLine.format.value_or(ImageFormatOfFile(commandLine.imageFile)));
  } catch (const VarnelError& error) {
    std::fprintf(stderr, "varnel-cli: %s\n", error.what());
    return std::nullopt;
  }
  std::printf("%s\n", FingerprintLine(commandLine.imageFile, run.image).c_str());
  // Flushed so that the fingerprint comes out before a mismatch message on standard error, even
  // when stdout is buffered.
  std::fflush(stdout);
  const std::string expected = adapter::Lowercase(commandLine.expectedSha256);
  // An empty expectation skips the check. Only the expected side is lowercased, so a match relies
  // on image.sha256 being in lower case.
  if (!expected.empty() && expected != run.image.sha256) {
    std::fprintf(stderr,
                 "varnel-cli: the image's SHA-256 is %s, not the expected %s; nothing was "
                 "programmed\n",
                 run.image.sha256.c_str(), expected.c_str());
    return std::nullopt;
  }
  return run;
}

}  // namespace varnel::cli
