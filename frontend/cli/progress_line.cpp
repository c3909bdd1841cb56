/*
 * Turns the figures of a running job into one line of text: bar, byte counts, rate, time left and,
 * if there are some, the differing count. The functions keep no state and print nothing, so where
 * the line goes is up to the caller.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace varnel::cli {

namespace {

constexpr int kBarWidth = 20;

// The unit is chosen before rounding: 1536 gives "1.5 KiB/s", and 1048575, one below a MiB, still
// shows as "1024.0 KiB/s".
std::string FormatRate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024.0 * 1024.0) {
    std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
  } else if (bytesPerSecond >= 1024.0) {
    std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  }
  return text;
}

// 65 seconds give "1:05"; from an hour on the minutes are taken modulo 60, so 3725 gives
// "1:02:05".
std::string FormatDuration(int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string ProgressBar(int percent) {
  // Keeps both string lengths below from going negative, which would turn into a huge size_t, and
  // the figure within its 8 bytes.
  percent = std::clamp(percent, 0, 100);
  // Rounds down, so the bar is full only at 100: 99 * 20 / 100 is 19.
  const int filled = percent * kBarWidth / 100;
  char figure[8];
  std::snprintf(figure, sizeof figure, " %3d%%", percent);
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "]" + figure;
}

std::string FormatProgressLine(const ProgressFigures& figures) {
  std::string line = ProgressBar(figures.percentDone);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "  %lld/%lld bytes",
                static_cast<long long>(figures.bytesDone),
                static_cast<long long>(figures.bytesTotal));
  line += numbers;
  line += "  " + (figures.bytesPerSecond > 0 ? FormatRate(figures.bytesPerSecond) : "-- B/s");
  line += "  " + (figures.secondsLeft ? FormatDuration(*figures.secondsLeft) : "-:--") + " left";
  if (figures.mismatchCount > 0) {
    line += "  " + std::to_string(figures.mismatchCount) + " differing";
  }
  return line;
}

}  // namespace varnel::cli
