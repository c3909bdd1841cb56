#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::cli {

struct ProgressFigures {
  int percentDone = 0;
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
  double bytesPerSecond = 0;           // 0 while not yet measurable
  std::optional<int64_t> secondsLeft;  // unknown until a rate is known
  int64_t mismatchCount = 0;
};

// "[##########          ]  50%": the bar of the console's progress line and of a gang's rows.
std::string ProgressBar(int percent);

// One line of the terminal progress bar, e.g.
// "[##########          ]  50%  2048/4096 bytes  1.5 KiB/s  0:01 left".
std::string FormatProgressLine(const ProgressFigures& figures);

}  // namespace varnel::cli
