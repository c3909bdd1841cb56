#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace varnel {

// Where a gang row's parts lie, in client coordinates.
struct StationRowRects {
  RECT adapterId;
  RECT gauge;
  RECT status;
  RECT verdict;
  RECT serial;
  RECT tally;
};

// The station window's client area at one dpi. A single job keeps the one-button window's
// button, gauge and label in their places relative to each other; a gang has a row per adapter
// where the single gauge and label would be (those rectangles are then empty).
struct StationLayout {
  SIZE client;
  RECT image;
  RECT button;
  RECT gauge;
  RECT label;  // its left and top; the window sizes it to its text
  std::vector<StationRowRects> rows;
  RECT verdict;  // the whole client width: read from across the bench
  RECT tally;
};

StationLayout LayOutStation(bool gang, size_t row_count, int dpi);

}  // namespace varnel
