#pragma once

#include <cstdint>
#include <optional>

namespace varnel {

// What one job came to, beyond the status texts: the command-line front end decides its exit
// status and its mismatch detail from it.
struct JobReport {
  enum class ProgramResult { kNotRun, kOk, kFail };

  struct Mismatch {
    int64_t address = 0;  // offset in the image
    uint8_t sent = 0;
    uint8_t readBack = 0;
  };

  struct VerifyResult {
    bool ran = false;
    int64_t byteTotal = 0;
    int64_t mismatchCount = 0;
    // Image bytes that were never read back because the pass stopped early; they are part of
    // mismatchCount.
    int64_t bytesNotReadBack = 0;
    std::optional<Mismatch> firstMismatch;
  };

  int linkOpenings = 0;  // successful OpenLink calls
  ProgramResult program = ProgramResult::kNotRun;
  VerifyResult verify;
};

}  // namespace varnel
