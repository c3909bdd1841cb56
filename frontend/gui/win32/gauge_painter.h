#pragma once

#include <windows.h>

#include "job/gauge_model.h"

namespace varnel {

// The gauge's look: a 1-pixel black frame, the inner rectangle in backColor, the bar in
// foreColor from the inner left edge over PercentDone per cent of the inner width, and the per
// cent as text centred in the inner rectangle, inverting every pixel beneath it.
struct GaugeLook {
  COLORREF foreColor;
  COLORREF backColor;
  HFONT font;  // a font without antialiasing: each pixel is either text or not
};

void PaintGauge(HDC dc, const RECT& bounds, const GaugeModel& model, const GaugeLook& look);

}  // namespace varnel
