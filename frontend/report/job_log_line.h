#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "report/job_record.h"
#include "report/loaded_image.h"

namespace varnel {

// What a log line tells beside the job's own record. Texts are as the system gave them (the
// host's name, file names): the line carries them in UTF-8.
struct JobLogFacts {
  std::string host;
  std::string tool;  // "varnel-cli 1.0.0"
  std::string imageFile;
  const LoadedImage* image = nullptr;  // also the format it was read in
  std::optional<int> chip;             // the chip's number in a series
  std::optional<int> set;  // with --gang: the set's number (the chips of all adapters at once)
  std::optional<uint64_t> serial;  // with --serial: the number the chip got
};

// One JSON Lines record of a job, its line end included; the README lists its members.
std::string JobLogLine(const JobLogFacts& facts, const JobRecord& record);

// "2026-12-16T20:31:05.123Z": UTC with milliseconds.
std::string UtcTimestamp(std::chrono::system_clock::time_point when);

}  // namespace varnel
