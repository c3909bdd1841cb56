#pragma once

#include <windows.h>

#include <string>

#include "job/gauge_model.h"

namespace varnel {

// The frame's background.
constexpr COLORREF kSkyBlue = RGB(166, 202, 240);

// What the frame paints over its background, in client coordinates: the gauge CG, then the label
// ShowLabel over it, white on whatever lies beneath. Refers to the window's own state.
struct GaugeAndLabel {
  const GaugeModel& gauge;
  RECT gaugeRect;
  HFONT gaugeFont;
  const std::string& labelText;
  RECT labelRect;
  HFONT labelFont;
};

// The client area into dc: background, gauge, label.
void PaintClientArea(HDC dc, const RECT& client, HBRUSH background, const GaugeAndLabel& picture);

// The same, composed off screen and copied into dc only where it needs paint, so that a redraw
// between packets does not flicker.
void PaintClientAreaOffScreen(HDC dc, const RECT& client, const RECT& needs_paint,
                              HBRUSH background, const GaugeAndLabel& picture);

// The owner-drawn "Program" button: a system push button face, the caption in font, blue while it
// can be pressed and greyed like any disabled caption while a click runs.
void PaintButton(const DRAWITEMSTRUCT& item, HFONT font);

}  // namespace varnel
