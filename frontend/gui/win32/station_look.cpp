#include "station_look.h"

#include "window_fonts.h"
#include "window_scaling.h"

namespace varnel {
namespace {

// Outline faces that every Windows has; the font mapper picks the system's sans-serif face where
// one is missing. Outline, not the dialog's bitmap face, whose sizes follow the system's dpi
// rather than the window's: the columns are measured for these at every dpi. Antialiased: these
// texts are read, not inverted like the gauge's.
HFONT CreateOutlineFont(const char* face, int pixel_height, int weight) {
  return CreateFontA(-pixel_height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, face);
}

HFONT CreateBoldFont(int pixel_height) {
  return CreateOutlineFont("Arial", pixel_height, FW_BOLD);
}

}  // namespace

COLORREF VerdictBackColor(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPassed:
      return kPassedGreen;
    case Verdict::kFailed:
      return kFailedRed;
    case Verdict::kNone:
      break;
  }
  return kNoVerdictGrey;
}

COLORREF VerdictTextColor(Verdict verdict) {
  return verdict == Verdict::kNone ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// Heights in pixels at 120 dpi: the big verdict's 50 are 40 pixels at 96 dpi, 30 pt.
StationLook::StationLook(int dpi)
    : dpi_(dpi),
      textFont_(CreateOutlineFont("Tahoma", ScaledToDpi(15, dpi), FW_NORMAL)),
      gaugeFont_(CreateDialogFont(ScaledToDpi(15, dpi))),
      faultFont_(CreateBoldFont(ScaledToDpi(16, dpi))),
      verdictFont_(CreateBoldFont(ScaledToDpi(50, dpi))),
      smallVerdictFont_(CreateBoldFont(ScaledToDpi(32, dpi))),
      cellFont_(CreateBoldFont(ScaledToDpi(17, dpi))),
      passedBrush_(CreateSolidBrush(kPassedGreen)),
      failedBrush_(CreateSolidBrush(kFailedRed)),
      noVerdictBrush_(CreateSolidBrush(kNoVerdictGrey)),
      lineBrush_(CreateSolidBrush(RGB(255, 255, 255))) {}

StationLook::~StationLook() {
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(textFont_), static_cast<HGDIOBJ>(gaugeFont_),
                         static_cast<HGDIOBJ>(faultFont_), static_cast<HGDIOBJ>(verdictFont_),
                         static_cast<HGDIOBJ>(smallVerdictFont_), static_cast<HGDIOBJ>(cellFont_),
                         static_cast<HGDIOBJ>(passedBrush_), static_cast<HGDIOBJ>(failedBrush_),
                         static_cast<HGDIOBJ>(noVerdictBrush_), static_cast<HGDIOBJ>(lineBrush_)}) {
    if (object != nullptr) DeleteObject(object);
  }
}

HBRUSH StationLook::VerdictBrush(Verdict verdict) const {
  switch (verdict) {
    case Verdict::kPassed:
      return passedBrush_;
    case Verdict::kFailed:
      return failedBrush_;
    case Verdict::kNone:
      break;
  }
  return noVerdictBrush_;
}

}  // namespace varnel
