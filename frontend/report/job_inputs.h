#pragma once

#include <memory>
#include <optional>
#include <string>

#include "image/image_format.h"
#include "os/append_log.h"
#include "report/loaded_image.h"

namespace varnel {

// What a job needs before its first step: the log open (a job that cannot be recorded is not
// run) and the image loaded, with its fingerprint.
struct JobInputs {
  std::unique_ptr<AppendLog> log;  // null without a log file
  LoadedImage image;
};

// Why a job's inputs cannot be had; nothing is sent then.
struct JobInputsRefusal {
  enum class Cause { kLog, kImage, kSha256 };
  Cause cause;
  // "cannot open the log x.jsonl: ...", the image's own loading error, or the SHA-256 mismatch
  // (ImageSha256Mismatch).
  std::string text;
};

// Opens logFile (when one is given), loads imageFile in `format` and checks it against
// expectedSha256 (hex in either case; when one is given). On a SHA-256 refusal the image is
// loaded in `inputs` all the same, for its fingerprint.
std::optional<JobInputsRefusal> OpenJobInputs(const std::string& logFile,
                                              const std::string& imageFile, ImageFormat format,
                                              const std::string& expectedSha256, JobInputs& inputs);

// "the image's SHA-256 is ..., not the expected ...", or nothing when it is the expected one.
std::optional<std::string> ImageSha256Mismatch(const LoadedImage& image,
                                               const std::string& expectedSha256);

// "cannot open the log x.jsonl: why".
std::string LogOpenProblem(const std::string& fileName, const std::string& error);

}  // namespace varnel
