/*
 * Draws the client area and the owner-drawn button with GDI. Painting off screen runs the same
 * routine as painting directly, but into a memory bitmap from which only the stale rectangle is
 * copied. Later parts cover earlier ones, so the drawing order matters. Fonts and the background
 * brush are borrowed: each font selected here is swapped out again before the function returns.
 */
#include "window_painting.h"

#include "gauge_painter.h"

namespace varnel {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void PaintGaugeAndLabel(HDC dc, const GaugeAndLabel& picture) {
  PaintGauge(dc, picture.gaugeRect, picture.gauge, GaugeLook{kBlue, kSilver, picture.gaugeFont});
  const std::string& text = picture.labelText;
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, picture.labelFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kWhite);
  RECT area = picture.labelRect;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  SelectObject(dc, old);
}

}  // namespace

void PaintClientArea(HDC dc, const RECT& client, HBRUSH background, const GaugeAndLabel& picture) {
  FillRect(dc, &client, background);
  const StationPicture* station = picture.station;
  // Both conditions can hold: a station that is no gang gets gauge and label first, then its own
  // parts on top.
  if (station == nullptr || !station->state.gang) PaintGaugeAndLabel(dc, picture);
  if (station != nullptr) PaintStation(dc, station->state, station->layout, station->look);
}

void PaintClientAreaOffScreen(HDC dc, const RECT& client, const RECT& needs_paint,
                              HBRUSH background, const GaugeAndLabel& picture) {
  HDC buffer = CreateCompatibleDC(dc);
  // Made from dc, not buffer: a new memory DC holds a monochrome bitmap, and a bitmap compatible
  // with it would lose the colours. Using right and bottom as the size relies on the client area
  // starting at 0,0.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(buffer, bitmap);
  PaintClientArea(buffer, client, background, picture);
  BitBlt(dc, needs_paint.left, needs_paint.top, needs_paint.right - needs_paint.left,
         needs_paint.bottom - needs_paint.top, buffer, needs_paint.left, needs_paint.top, SRCCOPY);
  // The bitmap must leave the DC before it is deleted, since GDI does not delete a selected one.
  SelectObject(buffer, old);
  DeleteObject(bitmap);
  DeleteDC(buffer);
}

void PaintButton(const DRAWITEMSTRUCT& item, HFONT font) {
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  RECT face = item.rcItem;
  DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  HGDIOBJ old = SelectObject(item.hDC, font);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, disabled ? GetSysColor(COLOR_GRAYTEXT) : kBlue);
  RECT text = item.rcItem;
  // The caption moves one pixel right and down with the sunken face.
  if (pushed) OffsetRect(&text, 1, 1);
  DrawTextA(item.hDC, "Program", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(item.hDC, old);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -4, -4);
    // This rectangle is XORed, so it goes last, over a freshly drawn face; drawing it twice would
    // erase it.
    DrawFocusRect(item.hDC, &focus);
  }
}

}  // namespace varnel
