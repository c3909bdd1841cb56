#include "fitted_message_box.h"

#include <cstddef>
#include <string>

namespace quorlink {

namespace {

// The box is made and activated inside MessageBoxA: a hook on this thread sees its first
// activation, before it is shown. The exports run on their caller's one thread, one box at a
// time, so plain statics do (no thread-local storage, which a DLL loaded at run time cannot rely
// on under Windows XP).
HHOOK activationHook = nullptr;

std::string WindowText(HWND window) {
  char text[1024] = {};
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

std::string ClassName(HWND window) {
  char name[64] = {};
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? length : 0);
}

// The size `text` takes in `font` (the system's font where none is given): lines broken at
// words within `wrap_width`, or only at its own line ends where that is 0.
SIZE TextSize(HWND window, HFONT font, const std::string& text, int wrap_width) {
  SIZE size = {0, 0};
  HDC dc = GetDC(window);
  if (dc == nullptr) return size;
  const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT bounds = {0, 0, wrap_width, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap_width > 0 ? DT_WORDBREAK : 0));
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(window, dc);
  size.cx = bounds.right - bounds.left;
  size.cy = bounds.bottom - bounds.top;
  return size;
}

// The width a title bar needs for `title`: the window's icon, three buttons and a margin of one
// more, and the text half as wide again as in the caption font, for a window manager that draws
// the title itself in a larger or bold font.
int TitleBarWidth(HWND box, const std::string& title) {
  NONCLIENTMETRICSA metrics = {};
  // The structure as Windows XP knows it: newer fields would make the call fail there.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);
  HFONT caption_font = nullptr;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    caption_font = CreateFontIndirectA(&metrics.lfCaptionFont);
  }
  const int text = TextSize(box, caption_font, title, 0).cx;
  if (caption_font != nullptr) DeleteObject(caption_font);
  return text * 3 / 2 + 5 * GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
}

struct BoxParts {
  HWND text = nullptr;
  int textGrowth = 0;  // how much wider the text's control must be to show all of it
};

BOOL CALLBACK FindTextControl(HWND child, LPARAM parts_address) {
  auto* parts = reinterpret_cast<BoxParts*>(parts_address);
  const std::string text = WindowText(child);
  if (ClassName(child) != "Static" || text.empty()) return TRUE;
  RECT control;
  GetClientRect(child, &control);
  const SIZE room = {control.right - control.left, control.bottom - control.top};
  const auto font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
  parts->text = child;
  // A text wrapped into the control's lines is fine; one that overflows them is cut, and gets
  // room for its lines unbroken.
  const SIZE wrapped = TextSize(child, font, text, room.cx);
  if (wrapped.cx > room.cx || wrapped.cy > room.cy) {
    parts->textGrowth = TextSize(child, font, text, 0).cx - room.cx;
  }
  return FALSE;
}

struct Shift {
  HWND box;
  HWND text;
  int growth;
};

// Keeps the buttons in the middle of the wider box and gives the text all the new room.
BOOL CALLBACK ShiftChild(HWND child, LPARAM shift_address) {
  const auto* shift = reinterpret_cast<const Shift*>(shift_address);
  if (GetParent(child) != shift->box) return TRUE;
  RECT placed;
  GetWindowRect(child, &placed);
  MapWindowPoints(nullptr, shift->box, reinterpret_cast<POINT*>(&placed), 2);
  if (child == shift->text) {
    SetWindowPos(child, nullptr, 0, 0, placed.right - placed.left + shift->growth,
                 placed.bottom - placed.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (ClassName(child) == "Button") {
    SetWindowPos(child, nullptr, placed.left + shift->growth / 2, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

void WidenToFit(HWND box) {
  BoxParts parts;
  EnumChildWindows(box, FindTextControl, reinterpret_cast<LPARAM>(&parts));
  RECT frame;
  GetWindowRect(box, &frame);
  const int width = frame.right - frame.left;
  int growth = TitleBarWidth(box, WindowText(box)) - width;
  if (parts.textGrowth > growth) growth = parts.textGrowth;
  if (growth <= 0) return;
  const Shift shift = {box, parts.text, growth};
  EnumChildWindows(box, ShiftChild, reinterpret_cast<LPARAM>(&shift));
  SetWindowPos(box, nullptr, frame.left - growth / 2, frame.top, width + growth,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK OnActivation(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const auto window = reinterpret_cast<HWND>(wparam);
    // The system's dialog class: the box, not some other window of the thread.
    if (ClassName(window) == "#32770") {
      UnhookWindowsHookEx(activationHook);
      activationHook = nullptr;
      WidenToFit(window);
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int ShowFittedMessageBox(HWND owner, const char* text, const char* title, UINT type) {
  // Without the hook the box is the system's as it is: still shown, only perhaps narrow.
  activationHook = SetWindowsHookExA(WH_CBT, OnActivation, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxA(owner, text, title, type);
  if (activationHook != nullptr) {
    UnhookWindowsHookEx(activationHook);
    activationHook = nullptr;
  }
  return answer;
}

}  // namespace quorlink
