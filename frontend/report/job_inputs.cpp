/*
 * Gathers what a job needs in a fixed order, the log, the image and then the check of its SHA-256,
 * and stops at the first that fails. The refusal carries the cause and a text for the user; an
 * empty result means that the job can go ahead.
 */
#include "report/job_inputs.h"

#include "adapter/ascii_case.h"
#include "os/job_log_file.h"
#include "printable_text.h"
#include "varnel_error.h"

namespace varnel {

std::optional<JobInputsRefusal> OpenJobInputs(const std::string& logFile,
                                              const std::string& imageFile, ImageFormat format,
                                              const std::string& expectedSha256,
                                              JobInputs& inputs) {
  using Cause = JobInputsRefusal::Cause;
  // With an empty name inputs.log stays as the caller passed it, which is null in a fresh
  // JobInputs.
  if (!logFile.empty()) {
    std::string error;
    inputs.log = OpenJobLog(logFile, imageFile, error);
    if (!inputs.log) return JobInputsRefusal{Cause::kLog, LogOpenProblem(logFile, error)};
  }
  try {
    inputs.image = LoadImage(imageFile, format);
  } catch (const VarnelError& error) {
    // Only a VarnelError becomes a refusal; another exception passes on to the caller.
    return JobInputsRefusal{Cause::kImage, error.what()};
  }
  if (std::optional<std::string> mismatch = ImageSha256Mismatch(inputs.image, expectedSha256)) {
    return JobInputsRefusal{Cause::kSha256, std::move(*mismatch)};
  }
  return std::nullopt;
}

std::optional<std::string> ImageSha256Mismatch(const LoadedImage& image,
                                               const std::string& expectedSha256) {
  const std::string expected = adapter::Lowercase(expectedSha256);
  // Only the expected side is folded, as image.sha256 is lower-case already. An empty expectation
  // switches the check off.
  if (expected.empty() || expected == image.sha256) return std::nullopt;
  return "the image's SHA-256 is " + image.sha256 + ", not the expected " + expected;
}

std::string LogOpenProblem(const std::string& fileName, const std::string& error) {
  return "cannot open the log " + PrintableText(fileName) + ": " + PrintableText(error);
}

}  // namespace varnel
