#include "fitted_message_box.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>

namespace quorlink {
namespace {

// What a box looked like while it was open: read by a timer that the box's own modal loop runs,
// which then presses OK.
struct SeenBox {
  bool found = false;
  std::string title;
  int width = 0;
  bool textFits = false;  // the text, wrapped at the control's width, within its control
  int titleWidth = 0;     // the title in the caption font
};
SeenBox seen;

RECT TextBounds(HWND window, HFONT font, const std::string& text, int wrap_width) {
  HDC dc = GetDC(window);
  const HGDIOBJ previous = SelectObject(dc, font);
  RECT bounds = {0, 0, wrap_width, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap_width > 0 ? DT_WORDBREAK : 0));
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return bounds;
}

BOOL CALLBACK ReadTextControl(HWND child, LPARAM) {
  char text[256] = {};
  char class_name[64] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  if (std::string(class_name) != "Static" || GetWindowTextA(child, text, sizeof text) == 0) {
    return TRUE;
  }
  RECT control;
  GetClientRect(child, &control);
  const auto font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
  const RECT needed = TextBounds(child, font, text, control.right);
  seen.textFits = needed.right <= control.right && needed.bottom <= control.bottom;
  return FALSE;
}

BOOL CALLBACK ReadBoxAndPressOk(HWND window, LPARAM) {
  char class_name[64] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::string(class_name) != "#32770" || !IsWindowVisible(window)) return TRUE;
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  RECT frame;
  GetWindowRect(window, &frame);
  seen.found = true;
  seen.title = title;
  seen.width = frame.right - frame.left;
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  HFONT caption_font = CreateFontIndirectA(&metrics.lfCaptionFont);
  seen.titleWidth = TextBounds(window, caption_font, title, 0).right;
  DeleteObject(caption_font);
  EnumChildWindows(window, ReadTextControl, 0);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR, DWORD) {
  if (!seen.found) EnumThreadWindows(GetCurrentThreadId(), ReadBoxAndPressOk, 0);
}

SeenBox OpenAndRead(bool fitted, const char* text, const char* title) {
  seen = SeenBox();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtTheBox);
  const int answer = fitted ? ShowFittedMessageBox(nullptr, text, title, MB_OK)
                            : MessageBoxA(nullptr, text, title, MB_OK);
  KillTimer(nullptr, timer);
  EXPECT_EQ(answer, IDOK);
  return seen;
}

// The box's title must stay readable in a title bar that also holds the window's icon and three
// buttons, drawn in a window manager's font up to half as wide again, and its text whole,
// whether the system made the box too narrow for its title (a short text) or not; a box that is
// wide enough stays as the system makes it.
TEST(FittedMessageBoxTest, TitleAndTextFitAndAWideBoxKeepsItsWidth) {
  struct Case {
    const char* text;
    const char* title;
    bool wideAlready;
  };
  const Case cases[] = {
      {"Reset device failed.", "Quorlink", false},
      {"Device Error.", "Quorlink", false},
      {"OK", "A title far longer than the text of its box", false},
      {"Parameter 2 nReadLength is invalid, and this text is longer than any title.", "Q", true},
  };
  const int title_bar_room = 4 * GetSystemMetrics(SM_CXSIZE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SeenBox fitted = OpenAndRead(true, c.text, c.title);
    ASSERT_TRUE(fitted.found);
    EXPECT_EQ(fitted.title, c.title);
    EXPECT_GE(fitted.width, fitted.titleWidth * 3 / 2 + title_bar_room);
    EXPECT_TRUE(fitted.textFits);
    if (c.wideAlready) {
      const SeenBox plain = OpenAndRead(false, c.text, c.title);
      ASSERT_TRUE(plain.found);
      EXPECT_EQ(fitted.width, plain.width);
    }
  }
}

}  // namespace
}  // namespace quorlink
