#pragma once

#include <windows.h>

#include <string>

#include "job/gauge_model.h"
#include "station_layout.h"
#include "station_look.h"
#include "station_painting.h"

namespace varnel {

// The frame's background.
constexpr COLORREF kSkyBlue = RGB(166, 202, 240);

// A station's part of the picture.
struct StationPicture {
  const StationState& state;
  const StationLayout& layout;
  const StationLook& look;
};

// What the frame paints over its background, in client coordinates: the gauge CG, then the label
// ShowLabel over it, white on whatever lies beneath; and for a station its parts (a gang's rows
// stand in for the gauge and the label). Refers to the window's own state.
struct GaugeAndLabel {
  const GaugeModel& gauge;
  RECT gaugeRect;
  HFONT gaugeFont;
  const std::string& labelText;
  RECT labelRect;
  HFONT labelFont;
  const StationPicture* station;  // none for the one-button window
};

// The client area into dc: background, gauge, label, the station's parts.
void PaintClientArea(HDC dc, const RECT& client, HBRUSH background, const GaugeAndLabel& picture);

// The same, composed off screen and copied into dc only where it needs paint, so that a redraw
// between packets does not flicker.
void PaintClientAreaOffScreen(HDC dc, const RECT& client, const RECT& needs_paint,
                              HBRUSH background, const GaugeAndLabel& picture);

// The owner-drawn "Program" button: a system push button face, the caption in font, blue while it
// can be pressed and greyed like any disabled caption while a click runs.
void PaintButton(const DRAWITEMSTRUCT& item, HFONT font);

}  // namespace varnel
