/*
 * Holds the station's state and its layout, and marks for repainting the area that a change
 * touches. Setters only store and invalidate; the drawing comes later. LayOut must follow SetRows,
 * which changes the row count but not the rectangles.
 */
#include "station_panel.h"

namespace varnel {
namespace {

void Invalidate(HWND window, const RECT& area) {
  if (window == nullptr) return;
  RECT painted = area;
  // The image line's fill reaches a little beyond its text; cells are framed on their edge.
  InflateRect(&painted, 8, 1);
  InvalidateRect(window, &painted, FALSE);
}

}  // namespace

StationPanel::StationPanel(bool gang) {
  state_.gang = gang;
}

void StationPanel::LayOut(int dpi) {
  // Fonts and brushes are made anew only when the dpi changes; a new row count needs just new
  // rectangles.
  if (look_ == nullptr || look_->Dpi() != dpi) look_ = std::make_unique<StationLook>(dpi);
  layout_ = LayOutStation(state_.gang, state_.rows.size(), dpi);
}

void StationPanel::SetImage(HWND window, const std::string& text, bool usable) {
  state_.imageText = text;
  state_.imageUsable = usable;
  Invalidate(window, layout_.image);
}

void StationPanel::SetVerdict(HWND window, Verdict verdict, const std::string& text) {
  state_.verdict = verdict;
  state_.verdictText = text;
  Invalidate(window, layout_.verdict);
}

void StationPanel::SetTally(HWND window, const std::string& text) {
  state_.tally = text;
  Invalidate(window, layout_.tally);
}

void StationPanel::SetRows(const std::vector<std::string>& adapter_ids) {
  state_.rows.assign(adapter_ids.size(), StationRow{});
  for (size_t row = 0; row < adapter_ids.size(); ++row) {
    state_.rows[row].adapterId = adapter_ids[row];
  }
}

void StationPanel::SetRow(HWND window, size_t row, const StationRow& state) {
  if (row >= state_.rows.size()) return;
  state_.rows[row] = state;
  // The state is already stored, so a row without a rectangle yet still appears after the next
  // LayOut.
  if (row >= layout_.rows.size()) return;
  const StationRowRects& rects = layout_.rows[row];
  RECT whole;
  UnionRect(&whole, &rects.adapterId, &rects.tally);
  // The verdict cell is the row's tallest part, from 1 to 45 at 120 dpi, while the ID starts at
  // 14.
  UnionRect(&whole, &whole, &rects.verdict);
  Invalidate(window, whole);
}

}  // namespace varnel
