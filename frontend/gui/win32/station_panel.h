#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gui/station_view.h"
#include "station_layout.h"
#include "station_look.h"
#include "station_painting.h"

namespace varnel {

// The station's part of the window: what it shows, where at the window's dpi, and with which
// fonts and brushes. Each change invalidates only what it changed in the window it is given.
class StationPanel {
 public:
  explicit StationPanel(bool gang);

  const StationState& State() const { return state_; }
  const StationLayout& Layout() const { return layout_; }
  const StationLook& Look() const { return *look_; }

  // The fonts and brushes are made again only when the dpi changed.
  void LayOut(int dpi);

  void SetImage(HWND window, const std::string& text, bool usable);
  void SetVerdict(HWND window, Verdict verdict, const std::string& text);
  void SetTally(HWND window, const std::string& text);
  // New rows, each with only its adapter's ID; the window lays itself out again for them.
  void SetRows(const std::vector<std::string>& adapter_ids);
  // A row that the last SetRows did not make is left alone: a late word about a socket of an
  // earlier set must not show on another adapter's row.
  void SetRow(HWND window, size_t row, const StationRow& state);

 private:
  StationState state_;
  StationLayout layout_ = {};
  std::unique_ptr<StationLook> look_;
};

}  // namespace varnel
