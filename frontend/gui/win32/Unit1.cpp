#include "Unit1.h"

#include <algorithm>
#include <exception>

#include "application_icon.h"
#include "gui/error_text.h"
#include "open_dialog.h"
#include "program_title.h"
#include "station_panel.h"
#include "varnel_error.h"
#include "window_fonts.h"
#include "window_painting.h"
#include "window_scaling.h"

namespace varnel {

TRCom* RCom = nullptr;

namespace {

constexpr char kFrameClass[] = "TRCom";
constexpr char kWindowTitle[] = "USB Varnel";
constexpr int kButtonId = 1;
// A fixed frame with system menu and minimize box; no sizing border, no maximize box.
constexpr DWORD kFrameStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, newer than the oldest headers we target
// The one-button window's client area and button, in pixels at 120 dpi.
constexpr int kClientWidth = 474, kClientHeight = 147;

}  // namespace

TRCom::TRCom(std::unique_ptr<FrontEnd> front_end, const WindowOptions& options)
    : controller_(*this, std::move(front_end), options) {}

TRCom::~TRCom() {
  if (frame_ != nullptr) {
    SetWindowLongPtrA(frame_, GWLP_USERDATA, 0);
    DestroyWindow(frame_);
  }
  ReleaseFonts();
  if (background_ != nullptr) DeleteObject(background_);
}

int TRCom::Scaled(int pixels_at_120_dpi) const {
  return ScaledToDpi(pixels_at_120_dpi, dpi_);
}

void TRCom::Create(HINSTANCE instance) {
  background_ = CreateSolidBrush(kSkyBlue);
  WNDCLASSEXA frame_class = {};
  frame_class.cbSize = sizeof(frame_class);
  frame_class.lpfnWndProc = FrameProc;
  frame_class.hInstance = instance;
  frame_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frame_class.hIcon = ApplicationIcon(instance, IconSize::kLarge);
  frame_class.hIconSm = ApplicationIcon(instance, IconSize::kSmall);
  frame_class.hbrBackground = background_;
  frame_class.lpszClassName = kFrameClass;
  // A second window of the class (tests) finds it registered already.
  if (!RegisterClassExA(&frame_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw VarnelError("The window class could not be registered");
  }
  frame_ = CreateWindowExA(0, kFrameClass, kWindowTitle, kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           0, 0, nullptr, nullptr, instance, this);
  if (frame_ == nullptr) throw VarnelError("The window could not be created");
  // The button is owner-drawn: a system push button cannot show a coloured caption.
  button_ = CreateWindowExA(0, "BUTTON", "Program",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_OWNERDRAW, 0, 0,
                            0, 0, frame_, reinterpret_cast<HMENU>(kButtonId), instance, nullptr);
  if (button_ == nullptr) throw VarnelError("The button could not be created");
  SetWindowLongPtrA(button_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  buttonDefaultProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(button_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));

  Layout(DpiOf(frame_));
  CentreOnWorkArea();
}

// By the frame, not by the client area.
void TRCom::CentreOnWorkArea() {
  RECT work_area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0);
  RECT placed;
  GetWindowRect(frame_, &placed);
  const SIZE frame = {placed.right - placed.left, placed.bottom - placed.top};
  SetWindowPos(frame_, nullptr, work_area.left + (work_area.right - work_area.left - frame.cx) / 2,
               work_area.top + (work_area.bottom - work_area.top - frame.cy) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window that grew (a station's rows, a station made after the window showed) moves left and
// up as far as it must to show its right and lower edges, never beyond the work area's top left.
void TRCom::KeepOnWorkArea() {
  RECT work_area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0);
  RECT placed;
  GetWindowRect(frame_, &placed);
  const LONG left =
      std::max(work_area.left, placed.left - std::max(0L, placed.right - work_area.right));
  const LONG top =
      std::max(work_area.top, placed.top - std::max(0L, placed.bottom - work_area.bottom));
  if (left == placed.left && top == placed.top) return;
  SetWindowPos(frame_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The controller hears of the first show just before the window appears, so that a station's
// layout is in place when it does (the window does not first show as the one-button window).
void TRCom::Show(int show_command) {
  if (!shown_) {
    shown_ = true;
    controller_.FormShow();
    // It could not run a job and closed.
    if (frame_ == nullptr) return;
  }
  ShowWindow(frame_, show_command);
  UpdateWindow(frame_);
}

void TRCom::Layout(int dpi) {
  dpi_ = dpi;
  ReleaseFonts();
  windowFont_ = CreateDialogFont(Scaled(14));
  buttonFont_ = CreateCalligraphicFont(Scaled(25));
  gaugeFont_ = CreateDialogFont(Scaled(15));
  labelFont_ = CreateDialogFont(Scaled(15));
  SendMessageA(button_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), TRUE);
  PlaceControls();
}

void TRCom::PlaceControls() {
  RECT button;
  if (station_ != nullptr) {
    station_->LayOut(dpi_);
    const StationLayout& layout = station_->Layout();
    SizeClientArea(layout.client.cx, layout.client.cy);
    button = layout.button;
    gaugeRect_ = layout.gauge;
    labelRect_ = layout.label;
  } else {
    SizeClientArea(Scaled(kClientWidth), Scaled(kClientHeight));
    button = ScaledRect(162, 35, 116, 37, dpi_);
    gaugeRect_ = ScaledRect(4, 112, 464, 23, dpi_);
    labelRect_ = ScaledRect(10, 115, 0, 16, dpi_);
  }
  MoveWindow(button_, button.left, button.top, button.right - button.left,
             button.bottom - button.top, TRUE);
  ResizeLabel();
  InvalidateRect(frame_, nullptr, TRUE);
}

void TRCom::SizeClientArea(int width, int height) {
  SIZE frame = FrameSizeFor(width, height, kFrameStyle, dpi_);
  SetWindowPos(frame_, nullptr, 0, 0, frame.cx, frame.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame's borders at the new dpi are the system's to choose; whatever they came to, the
  // client area gets its designed size.
  RECT client;
  GetClientRect(frame_, &client);
  if (client.right == width && client.bottom == height) return;
  frame.cx += width - client.right;
  frame.cy += height - client.bottom;
  SetWindowPos(frame_, nullptr, 0, 0, frame.cx, frame.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TRCom::ReleaseFonts() {
  for (HFONT* font : {&windowFont_, &buttonFont_, &gaugeFont_, &labelFont_}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
}

void TRCom::ResizeLabel() {
  // The label sizes itself to its text; its designed height, or more where a stand-in face's
  // descenders need it.
  HDC dc = GetDC(frame_);
  HGDIOBJ old = SelectObject(dc, labelFont_);
  SIZE text = {};
  GetTextExtentPoint32A(dc, labelText_.c_str(), static_cast<int>(labelText_.size()), &text);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(frame_, dc);
  labelRect_.right = labelRect_.left + text.cx;
  labelRect_.bottom = labelRect_.top + std::max<LONG>(Scaled(16), metrics.tmHeight);
}

void TRCom::InvalidateLabel() {
  InvalidateRect(frame_, &labelRect_, FALSE);
  InvalidateRect(frame_, &gaugeRect_, FALSE);
}

GaugeAndLabel TRCom::Picture(const StationPicture* station) const {
  return GaugeAndLabel{gauge_, gaugeRect_, gaugeFont_, labelText_, labelRect_, labelFont_, station};
}

// Off screen where only part needs paint (no flicker between packets); straight into dc for a
// WM_PRINTCLIENT.
void TRCom::PaintClient(HDC dc, const RECT* needs_paint) {
  RECT client;
  GetClientRect(frame_, &client);
  std::optional<StationPicture> station;
  if (station_ != nullptr) {
    station.emplace(StationPicture{station_->State(), station_->Layout(), station_->Look()});
  }
  const GaugeAndLabel picture = Picture(station ? &*station : nullptr);
  if (needs_paint != nullptr) {
    PaintClientAreaOffScreen(dc, client, *needs_paint, background_, picture);
  } else {
    PaintClientArea(dc, client, background_, picture);
  }
}

void TRCom::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(frame_, &paint);
  PaintClient(dc, &paint.rcPaint);
  EndPaint(frame_, &paint);
}

void TRCom::OnDpiChanged(int dpi, const RECT& suggested) {
  Layout(dpi);
  SetWindowPos(frame_, nullptr, suggested.left, suggested.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TRCom::SetGaugeMaxValue(int32_t value) {
  if (gauge_.SetMaxValue(value)) InvalidateLabel();
}

void TRCom::SetGaugeProgress(int32_t value) {
  if (gauge_.SetProgress(value)) InvalidateLabel();
}

void TRCom::SetLabelText(const std::string& text) {
  InvalidateLabel();
  labelText_ = text;
  ResizeLabel();
  InvalidateLabel();
}

void TRCom::PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program is to end: noted, but the job runs to its end first.
      quitCode_ = static_cast<int>(message.wParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void TRCom::EnableButton(bool enabled) {
  EnableWindow(button_, enabled ? TRUE : FALSE);
  // The disabled button lost the keyboard focus; Space and Enter must reach it again.
  if (enabled && GetActiveWindow() == frame_) SetFocus(button_);
}

std::optional<std::string> TRCom::AskForFile(const OpenDialogPreset& preset) {
  OpenDialog dialog(frame_, preset);
  return dialog.Show();
}

void TRCom::ShowError(const std::string& text) {
  ShowMessageBox(frame_, text, MB_OK | MB_ICONERROR);
}

void TRCom::Close() {
  SendMessageA(frame_, WM_CLOSE, 0, 0);
}

void TRCom::ShowSerialNumber(const std::string& text) {
  const std::string title = text.empty() ? kWindowTitle : std::string(kWindowTitle) + " - " + text;
  SetWindowTextA(frame_, title.c_str());
}

void TRCom::BecomeStation(bool gang) {
  station_ = std::make_unique<StationPanel>(gang);
  if (frame_ == nullptr) return;
  PlaceControls();
  if (IsWindowVisible(frame_)) {
    KeepOnWorkArea();
  } else {
    CentreOnWorkArea();
  }
}

void TRCom::ShowStationImage(const std::string& text, bool usable) {
  if (station_ != nullptr) station_->SetImage(frame_, text, usable);
}

void TRCom::ShowVerdict(Verdict verdict, const std::string& text) {
  if (station_ != nullptr) station_->SetVerdict(frame_, verdict, text);
}

void TRCom::ShowTally(const std::string& text) {
  if (station_ != nullptr) station_->SetTally(frame_, text);
}

void TRCom::SetStationRows(const std::vector<std::string>& adapterIds) {
  if (station_ == nullptr) return;
  station_->SetRows(adapterIds);
  if (frame_ == nullptr) return;
  PlaceControls();
  if (IsWindowVisible(frame_)) KeepOnWorkArea();
}

void TRCom::ShowStationRow(size_t row, const StationRow& state) {
  if (station_ != nullptr) station_->SetRow(frame_, row, state);
}

LRESULT CALLBACK TRCom::FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TRCom*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    self->frame_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TRCom*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  // No C++ exception may unwind through the system's frames: an error that escapes a handler is
  // shown in the standard error display, and the window goes on.
  try {
    return self->HandleMessage(window, message, wparam, lparam);
  } catch (const std::exception& error) {
    self->ShowError(ErrorDisplayText(error.what()));
  }
  return 0;
}

LRESULT CALLBACK TRCom::ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TRCom*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Enter presses the focused button as Space does; a push button outside a dialog ignores it.
  if (message == WM_KEYDOWN && (wparam == VK_RETURN) && IsWindowEnabled(window)) {
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_WANTALLKEYS;
  return CallWindowProcA(self->buttonDefaultProc_, window, message, wparam, lparam);
}

LRESULT TRCom::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PRINTCLIENT:
      PaintClient(reinterpret_cast<HDC>(wparam), nullptr);
      return 0;
    case WM_DRAWITEM:
      PaintButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), buttonFont_);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kButtonId && HIWORD(wparam) == BN_CLICKED) {
        controller_.BitBtn2Click();
        if (quitCode_ && !controller_.ClickRunning()) {
          PostQuitMessage(*quitCode_);
          quitCode_.reset();
        }
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // The button is the only control that takes the focus; it gets it whenever the window
      // is activated, also inside the job's pump once the button is enabled again.
      if (LOWORD(wparam) != WA_INACTIVE && IsWindowEnabled(button_)) {
        SetFocus(button_);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (IsWindowEnabled(button_)) SetFocus(button_);
      return 0;
    case kDpiChanged:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CLOSE:
      if (controller_.CloseRequested()) DestroyWindow(frame_);
      return 0;
    case WM_DESTROY:
      frame_ = nullptr;
      button_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace varnel
