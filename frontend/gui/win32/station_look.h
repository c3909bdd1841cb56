#pragma once

#include <windows.h>

#include "gui/station_view.h"

namespace varnel {

// Verdict colours: white bold words on green or red, each above 5:1 contrast; no verdict is
// black on a neutral grey. The words always say the same as the colour.
constexpr COLORREF kPassedGreen = RGB(0, 118, 0);
constexpr COLORREF kFailedRed = RGB(196, 0, 0);
constexpr COLORREF kNoVerdictGrey = RGB(224, 224, 224);

COLORREF VerdictBackColor(Verdict verdict);
COLORREF VerdictTextColor(Verdict verdict);

// The station's fonts and brushes at one dpi, made once and freed with it, so that rows rebuilt
// or verdicts changed any number of times use no further GDI objects.
class StationLook {
 public:
  explicit StationLook(int dpi);
  ~StationLook();
  StationLook(const StationLook&) = delete;
  StationLook& operator=(const StationLook&) = delete;

  int Dpi() const { return dpi_; }
  HFONT TextFont() const { return textFont_; }
  // A gang row's gauge: not antialiased, as its per cent inverts whole pixels.
  HFONT GaugeFont() const { return gaugeFont_; }
  HFONT FaultFont() const { return faultFont_; }
  // The big verdict: about 30 pt; the smaller one for words too long for the area's width.
  HFONT VerdictFont() const { return verdictFont_; }
  HFONT SmallVerdictFont() const { return smallVerdictFont_; }
  // A gang row's verdict cell and the station's tally.
  HFONT CellFont() const { return cellFont_; }
  HBRUSH VerdictBrush(Verdict verdict) const;
  HBRUSH LineBrush() const { return lineBrush_; }

 private:
  int dpi_;
  HFONT textFont_;
  HFONT gaugeFont_;
  HFONT faultFont_;
  HFONT verdictFont_;
  HFONT smallVerdictFont_;
  HFONT cellFont_;
  HBRUSH passedBrush_;
  HBRUSH failedBrush_;
  HBRUSH noVerdictBrush_;
  HBRUSH lineBrush_;
};

}  // namespace varnel
