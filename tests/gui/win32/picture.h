/*
 * Lets a test look at what a window paints: PrintClient has the window draw into a Picture's
 * memory bitmap, and At then reads single pixels as colours.
 */
#pragma once

#include <windows.h>

#include <cstdint>

namespace varnel::testing {

// A 32-bit picture to paint into, read back pixel by pixel.
class Picture {
 public:
  Picture(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  // A copy would free the same GDI handles twice.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    // A bitmap cannot be deleted while a device context holds it, so the old one goes back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  // As 0xRRGGBB.
  uint32_t At(int x, int y) const {
    // GDI may batch drawing calls; they must finish before the bits are read directly.
    GdiFlush();
    return static_cast<const uint32_t*>(bits_)[y * width_ + x] & 0xFFFFFF;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  void* bits_ = nullptr;
};

// The window's client area as it paints it.
inline void PrintClient(HWND window, const Picture& picture) {
  SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Dc()), PRF_CLIENT);
}

}  // namespace varnel::testing
