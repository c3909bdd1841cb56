#include "station_layout.h"

#include "window_scaling.h"

namespace varnel {
namespace {

// In pixels at 120 dpi, like the one-button window's layout.
constexpr int kSingleWidth = 600;
constexpr int kMargin = 10;
constexpr int kImageTop = 8, kLineHeight = 20;
constexpr int kButtonTop = 35, kButtonWidth = 116, kButtonHeight = 37;
constexpr int kGaugeTop = 112, kGaugeHeight = 23;
constexpr int kRowsTop = 84, kRowHeight = 48, kColumnGap = 6;
constexpr int kVerdictHeight = 76;

struct Column {
  int width;
  RECT StationRowRects::*part;
  int top;  // within the row
  int height;
  bool under = false;  // in the previous column's place, below it
};

// Left to right: the adapter's ID, its gauge, the status text, the verdict cell (two lines high,
// so that a long outcome such as "Verify Successfully!" wraps instead of being cut), and the
// serial number above the socket's tally: a gang of four fits a 1024-pixel screen at 144 dpi.
constexpr Column kColumns[] = {
    {104, &StationRowRects::adapterId, 14, kLineHeight},
    {150, &StationRowRects::gauge, 12, kGaugeHeight},
    {176, &StationRowRects::status, 14, kLineHeight},
    {184, &StationRowRects::verdict, 1, kRowHeight - 4},
    {164, &StationRowRects::serial, 3, kLineHeight},
    {164, &StationRowRects::tally, 25, kLineHeight, true},
};

constexpr int GangWidth() {
  int width = 2 * kMargin - kColumnGap;
  for (const Column& column : kColumns) {
    if (!column.under) width += column.width + kColumnGap;
  }
  return width;
}

}  // namespace

StationLayout LayOutStation(bool gang, size_t row_count, int dpi) {
  const int width = gang ? GangWidth() : kSingleWidth;
  StationLayout layout = {};
  layout.image = ScaledRect(kMargin, kImageTop, width - 2 * kMargin, kLineHeight, dpi);
  layout.button =
      ScaledRect((width - kButtonWidth) / 2, kButtonTop, kButtonWidth, kButtonHeight, dpi);
  int below;  // the first free line under the job's or the rows' parts
  if (gang) {
    for (size_t row = 0; row < row_count; ++row) {
      const int top = kRowsTop + static_cast<int>(row) * kRowHeight;
      StationRowRects rects = {};
      int left = kMargin;
      int previousLeft = left;
      for (const Column& column : kColumns) {
        if (column.under) left = previousLeft;
        rects.*column.part = ScaledRect(left, top + column.top, column.width, column.height, dpi);
        previousLeft = left;
        left += column.width + kColumnGap;
      }
      layout.rows.push_back(rects);
    }
    below = kRowsTop + static_cast<int>(row_count) * kRowHeight + 8;
  } else {
    layout.gauge = ScaledRect(4, kGaugeTop, width - 8, kGaugeHeight, dpi);
    layout.label = ScaledRect(kMargin, kGaugeTop + 3, 0, 16, dpi);
    below = kGaugeTop + kGaugeHeight + 8;
  }
  layout.verdict = ScaledRect(0, below, width, kVerdictHeight, dpi);
  below += kVerdictHeight + 6;
  layout.tally = ScaledRect(kMargin, below, width - 2 * kMargin, kLineHeight, dpi);
  layout.client = SIZE{ScaledToDpi(width, dpi), ScaledToDpi(below + kLineHeight + 8, dpi)};
  return layout;
}

}  // namespace varnel
