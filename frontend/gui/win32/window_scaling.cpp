/*
 * Converts the 120-dpi layout to device pixels and works out the outer frame size. Per-window dpi
 * functions are looked up in user32 once, on first use, and the results kept in statics. Where one
 * is absent, the older system-wide call takes its place.
 */
#include "window_scaling.h"

namespace varnel {
namespace {

constexpr int kDesignDpi = 120;

// Functions of newer Windows versions, looked up at run time so that the program still starts
// on the oldest one it supports.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

}  // namespace

int DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr && window != nullptr) {
    const UINT dpi = get_dpi_for_window(window);
    // Zero means the window handle was invalid; the screen's dpi below is used then, as for a null
    // window.
    if (dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int ScaledToDpi(int pixels_at_120_dpi, int dpi) {
  // MulDiv rounds to the nearest pixel and keeps a 64-bit product: 12 at 96 dpi is 9.6, giving 10.
  return MulDiv(pixels_at_120_dpi, dpi, kDesignDpi);
}

RECT ScaledRect(int left, int top, int width, int height, int dpi) {
  const auto scale = [dpi](int pixels) { return ScaledToDpi(pixels, dpi); };
  return RECT{scale(left), scale(top), scale(left) + scale(width), scale(top) + scale(height)};
}

SIZE FrameSizeFor(int client_width, int client_height, DWORD style, int dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi =
      User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame = {0, 0, client_width, client_height};
  if (adjust_for_dpi != nullptr) {
    adjust_for_dpi(&frame, style, FALSE, 0, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&frame, style, FALSE, 0);
  }
  // The adjusted left and top are usually negative, so the size is the difference of the edges.
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace varnel
