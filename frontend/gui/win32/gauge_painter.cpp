#include "gauge_painter.h"

#include <cstdint>
#include <string>

namespace varnel {
namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Inverts every pixel of dc that the text covers: the text is drawn white on black into a mask,
// which is then XORed onto the picture. A clip path would do for outline fonts, but yields nothing
// for bitmap fonts such as "MS Sans Serif".
void InvertText(HDC dc, const RECT& inner, const std::string& text, HFONT font) {
  const int width = inner.right - inner.left;
  const int height = inner.bottom - inner.top;
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old_bitmap = SelectObject(mask, bitmap);
  HGDIOBJ old_font = SelectObject(mask, font);
  PatBlt(mask, 0, 0, width, height, BLACKNESS);
  SetBkMode(mask, TRANSPARENT);
  SetTextColor(mask, RGB(255, 255, 255));
  RECT area = {0, 0, width, height};
  DrawTextA(mask, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  BitBlt(dc, inner.left, inner.top, width, height, mask, 0, 0, SRCINVERT);
  SelectObject(mask, old_font);
  SelectObject(mask, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(mask);
}

}  // namespace

void PaintGauge(HDC dc, const RECT& bounds, const GaugeModel& model, const GaugeLook& look) {
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(dc, &bounds, black);
  RECT inner = {bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1};
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  Fill(dc, inner, look.backColor);

  const int percent = model.PercentDone();
  const int64_t inner_width = inner.right - inner.left;
  RECT bar = inner;
  bar.right = inner.left + static_cast<LONG>(inner_width * percent / 100);
  if (bar.right > bar.left) Fill(dc, bar, look.foreColor);

  InvertText(dc, inner, std::to_string(percent) + "%", look.font);
}

}  // namespace varnel
