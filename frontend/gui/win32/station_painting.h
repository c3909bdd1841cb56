#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/station_view.h"
#include "station_layout.h"
#include "station_look.h"

namespace varnel {

// What the station shows besides the button and the single job's gauge and label.
struct StationState {
  bool gang = false;
  std::string imageText;
  bool imageUsable = true;
  Verdict verdict = Verdict::kNone;
  std::string verdictText;
  std::string tally;
  std::vector<StationRow> rows;
};

// The image line, the gang's rows, the verdict area and the tally, over the painted background.
void PaintStation(HDC dc, const StationState& state, const StationLayout& layout,
                  const StationLook& look);

// The verdict font that shows the words on one line within the area, the big one where it can;
// words too long even for the smaller one wrap.
HFONT VerdictFontFor(HDC dc, const std::string& text, const RECT& area, const StationLook& look);

}  // namespace varnel
