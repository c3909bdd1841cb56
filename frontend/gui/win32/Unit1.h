#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/window_controller.h"
#include "gui/window_options.h"
#include "gui/window_shell.h"
#include "job/front_end.h"
#include "job/gauge_model.h"

namespace varnel {

struct GaugeAndLabel;
struct StationPicture;
class StationPanel;

// The program's one window in Win32: the "Program" button, the open dialog, the gauge CG and the
// label ShowLabel. It draws and forwards events; what a click, a show or a close does is the
// WindowController's. Like the graphic controls they stand for, the gauge and the label are no
// windows of their own: the frame paints them, the label after the gauge. As a production station
// it also paints the image line, the verdict, the tally and a gang's rows (StationPanel).
class TRCom : public WindowShell {
 public:
  explicit TRCom(std::unique_ptr<FrontEnd> front_end, const WindowOptions& options = {});
  virtual ~TRCom();
  TRCom(const TRCom&) = delete;
  TRCom& operator=(const TRCom&) = delete;

  // Builds the window, hidden, centred on the work area by its frame. Throws VarnelError.
  void Create(HINSTANCE instance);
  // Shows the window, which creates the streams.
  void Show(int show_command);

  HWND Handle() const { return frame_; }
  HWND BitBtn2() const { return button_; }
  FrontEnd& Front() { return controller_.Front(); }
  const std::string& LastFileName() const { return controller_.LastFileName(); }
  const GaugeModel& CG() const { return gauge_; }
  const std::string& ShowLabel() const { return labelText_; }
  // Client coordinates at the window's current dpi.
  RECT GaugeRect() const { return gaugeRect_; }
  RECT LabelRect() const { return labelRect_; }
  int Dpi() const { return dpi_; }
  HFONT ButtonFont() const { return buttonFont_; }
  HFONT GaugeFont() const { return gaugeFont_; }
  // The station's part; none for the one-button window.
  const StationPanel* Station() const { return station_.get(); }

  // JobView: how the job reaches CG, ShowLabel and the message pump.
  void SetGaugeMaxValue(int32_t value) override;
  void SetGaugeProgress(int32_t value) override;
  void SetLabelText(const std::string& text) override;
  void PumpMessages() override;
  // WindowShell.
  void EnableButton(bool enabled) override;
  std::optional<std::string> AskForFile(const OpenDialogPreset& preset) override;
  void ShowError(const std::string& text) override;
  void Close() override;
  void ShowSerialNumber(const std::string& text) override;
  // StationView.
  void BecomeStation(bool gang) override;
  void ShowStationImage(const std::string& text, bool usable) override;
  void ShowVerdict(Verdict verdict, const std::string& text) override;
  void ShowTally(const std::string& text) override;
  void SetStationRows(const std::vector<std::string>& adapterIds) override;
  void ShowStationRow(size_t row, const StationRow& state) override;

 private:
  static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  GaugeAndLabel Picture(const StationPicture* station) const;
  void PaintClient(HDC dc, const RECT* needs_paint);
  void OnPaint();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void Layout(int dpi);
  void PlaceControls();
  void CentreOnWorkArea();
  void KeepOnWorkArea();
  void SizeClientArea(int width, int height);
  int Scaled(int pixels_at_120_dpi) const;
  void ResizeLabel();
  void InvalidateLabel();
  void ReleaseFonts();

  WindowController controller_;
  HWND frame_ = nullptr;
  HWND button_ = nullptr;
  WNDPROC buttonDefaultProc_ = nullptr;
  HBRUSH background_ = nullptr;
  HFONT windowFont_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HFONT gaugeFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  int dpi_ = 96;
  GaugeModel gauge_;
  RECT gaugeRect_ = {};
  RECT labelRect_ = {};
  std::string labelText_;
  std::unique_ptr<StationPanel> station_;
  bool shown_ = false;
  // WM_QUIT met inside the job's message pump: it is posted again once the click is over.
  std::optional<int> quitCode_;
};

// The program's one window, set by main while the window exists.
extern TRCom* RCom;

}  // namespace varnel
