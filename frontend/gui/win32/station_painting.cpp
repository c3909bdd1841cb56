/*
 * Draws a station's state into a device context from rectangles and GDI objects that its callers
 * supply, keeping nothing between calls. PaintStation hands each part to a helper, and the helpers
 * share two text routines: DrawLine for a single line, DrawCentredWords for text that may wrap.
 * Texts stay in UTF-8 until they are drawn or measured. A helper that selects a font puts the
 * former one back, while text colour and background mode stay changed, so each sets them before
 * drawing. Layout and look must be made for the same dpi.
 */
#include "station_painting.h"

#include <algorithm>

#include "gauge_painter.h"
#include "job/gauge_model.h"
#include "os/windows/code_page_windows.h"

namespace varnel {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The texts come in UTF-8: an image's file name or an adapter's ID may hold any letter.
std::wstring Wide(const std::string& text) {
  return WideFromCodePage(text, CP_UTF8);
}

// Text too long for the area ends in an ellipsis, and DT_NOPREFIX keeps an ampersand in a file
// name from becoming an underline. DT_VCENTER takes effect only together with DT_SINGLELINE.
void DrawLine(HDC dc, const std::string& text, RECT area, HFONT font, COLORREF color,
              UINT alignment) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  const std::wstring wide = Wide(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area,
            alignment | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

// A usable image is black on a white line; one that cannot be programmed is a red line with
// white bold words saying why.
void PaintImageLine(HDC dc, const StationState& state, const RECT& area, const StationLook& look) {
  RECT line = area;
  // Widens only the fill, so the coloured line reaches 4 pixels past the text on both sides.
  InflateRect(&line, 4, 0);
  FillRect(dc, &line, state.imageUsable ? look.LineBrush() : look.VerdictBrush(Verdict::kFailed));
  DrawLine(dc, state.imageText, area, state.imageUsable ? look.TextFont() : look.FaultFont(),
           state.imageUsable ? kBlack : kWhite, DT_LEFT);
}

// Words wider than the area wrap, the lines centred as a block; a text on one line is centred.
void DrawCentredWords(HDC dc, const std::wstring& wide, RECT area) {
  RECT measured = area;
  // DT_CALCRECT draws nothing and only sets the rectangle to the wrapped text's size, since
  // DrawTextW cannot centre several lines vertically by itself.
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  // Half the spare height goes above the block: 34 pixels of text in 42 start 4 lower. Text taller
  // than the area starts at its top instead of above it.
  area.top += std::max(0L, ((area.bottom - area.top) - height) / 2);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void PaintVerdictCell(HDC dc, Verdict verdict, const std::string& text, const RECT& area,
                      const StationLook& look) {
  FillRect(dc, &area, look.VerdictBrush(verdict));
  FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, look.CellFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, VerdictTextColor(verdict));
  RECT inner = area;
  InflateRect(&inner, -2, -1);
  DrawCentredWords(dc, Wide(text), inner);
  SelectObject(dc, old);
}

void PaintRow(HDC dc, const StationRow& row, const StationRowRects& rects,
              const StationLook& look) {
  DrawLine(dc, row.adapterId, rects.adapterId, look.TextFont(), kBlack, DT_LEFT);
  GaugeModel gauge;
  gauge.SetProgress(row.percent);
  PaintGauge(dc, rects.gauge, gauge, GaugeLook{kBlue, kSilver, look.GaugeFont()});
  DrawLine(dc, row.status, rects.status, look.TextFont(), kBlack, DT_LEFT);
  PaintVerdictCell(dc, row.verdict, row.verdictText, rects.verdict, look);
  DrawLine(dc, row.serial, rects.serial, look.TextFont(), kBlack, DT_LEFT);
  DrawLine(dc, row.tally, rects.tally, look.TextFont(), kBlack, DT_LEFT);
}

void PaintVerdictArea(HDC dc, const StationState& state, const RECT& area,
                      const StationLook& look) {
  FillRect(dc, &area, look.VerdictBrush(state.verdict));
  const std::string& text = state.verdictText;
  if (text.empty()) return;
  HFONT font = VerdictFontFor(dc, text, area, look);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, VerdictTextColor(state.verdict));
  RECT inner = area;
  // The same inset that VerdictFontFor subtracts, 10 pixels a side at 120 dpi; if the two
  // differed, words judged to fit could be cut off.
  InflateRect(&inner, -MulDiv(8, look.Dpi(), 96), 0);
  const std::wstring wide = Wide(text);
  // The big font comes back only for words that fit on one line; with the smaller one they may
  // still need wrapping.
  if (font == look.VerdictFont()) {
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &inner,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    DrawCentredWords(dc, wide, inner);
  }
  SelectObject(dc, old);
}

}  // namespace

// Measures the text in the big font on the given context, then restores the font selected there.
// At 120 dpi an area 600 pixels wide leaves room for 580.
HFONT VerdictFontFor(HDC dc, const std::string& text, const RECT& area, const StationLook& look) {
  HGDIOBJ old = SelectObject(dc, look.VerdictFont());
  SIZE extent = {};
  const std::wstring wide = Wide(text);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(dc, old);
  const int room = (area.right - area.left) - 2 * MulDiv(8, look.Dpi(), 96);
  return extent.cx <= room ? look.VerdictFont() : look.SmallVerdictFont();
}

void PaintStation(HDC dc, const StationState& state, const StationLayout& layout,
                  const StationLook& look) {
  PaintImageLine(dc, state, layout.image, look);
  // Rows and their rectangles are set at different times, so the loop stops at the shorter list.
  for (size_t row = 0; row < state.rows.size() && row < layout.rows.size(); ++row) {
    PaintRow(dc, state.rows[row], layout.rows[row], look);
  }
  PaintVerdictArea(dc, state, layout.verdict, look);
  DrawLine(dc, state.tally, layout.tally, look.CellFont(), kBlack, DT_LEFT);
}

}  // namespace varnel
