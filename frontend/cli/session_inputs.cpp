#include "cli/session_inputs.h"

#include <cstdio>
#include <string>

namespace varnel::cli {

std::optional<JobInputsRefusal> OpenCommandLineInputs(const CommandLine& commandLine,
                                                      JobInputs& inputs) {
  return OpenJobInputs(commandLine.logFile, commandLine.imageFile,
                       commandLine.format.value_or(ImageFormatOfFile(commandLine.imageFile)),
                       commandLine.expectedSha256, inputs);
}

std::optional<JobInputs> OpenSessionInputs(const CommandLine& commandLine) {
  using Cause = JobInputsRefusal::Cause;
  JobInputs inputs;
  const std::optional<JobInputsRefusal> refusal = OpenCommandLineInputs(commandLine, inputs);
  // The fingerprint of an image that is not the expected one is what the operator compares.
  if (!refusal || refusal->cause == Cause::kSha256) {
    std::printf("%s\n", FingerprintLine(commandLine.imageFile, inputs.image).c_str());
    std::fflush(stdout);
  }
  if (!refusal) return inputs;
  // A file the image loader refused says itself what was wrong with it.
  const char* const consequence = refusal->cause == Cause::kImage ? "" : "; nothing was programmed";
  std::fprintf(stderr, "varnel-cli: %s%s\n", refusal->text.c_str(), consequence);
  return std::nullopt;
}

}  // namespace varnel::cli
