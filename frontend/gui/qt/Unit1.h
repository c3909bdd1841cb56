#pragma once

#include <QAbstractNativeEventFilter>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "error_display.h"
#include "gauge_widget.h"
#include "gui/window_controller.h"
#include "gui/window_options.h"
#include "gui/window_shell.h"
#include "job/front_end.h"
#include "open_dialog.h"
#include "station_rows.h"
#include "verdict_label.h"

namespace varnel {

// The program's one window in Qt: the "Program" button, the open dialog, the gauge and the label.
// It draws and forwards events; what a click, a show or a close does is the WindowController's.
class TRCom : public QWidget, public WindowShell, private QAbstractNativeEventFilter {
 public:
  // The program's window: real dialog, message-box error display, the default link library,
  // the command line's options.
  explicit TRCom(const WindowOptions& options = {});
  // Any of the three may be a stand-in (tests script the user and capture the error display).
  TRCom(std::unique_ptr<FrontEnd> front_end, std::unique_ptr<OpenDialog> open_dialog,
        std::unique_ptr<ErrorDisplay> error_display, const WindowOptions& options = {});
  ~TRCom() override;

  FrontEnd& Front() { return controller_.Front(); }
  const std::string& LastFileName() const { return controller_.LastFileName(); }

  // JobView: how the job reaches CG, ShowLabel and the message pump.
  void SetGaugeMaxValue(int32_t value) override;
  void SetGaugeProgress(int32_t value) override;
  void SetLabelText(const std::string& text) override;
  void PumpMessages() override;
  // WindowShell: what the controller asks of the window.
  void EnableButton(bool enabled) override;
  std::optional<std::string> AskForFile(const OpenDialogPreset& preset) override;
  void ShowError(const std::string& text) override;
  void Close() override;
  void ShowSerialNumber(const std::string& text) override;
  // StationView: the production station's parts, laid out by BecomeStation; before it they do
  // nothing, and the one-button window stays as designed.
  void BecomeStation(bool gang) override;
  void ShowStationImage(const std::string& text, bool usable) override;
  void ShowVerdict(Verdict verdict, const std::string& text) override;
  void ShowTally(const std::string& text) override;
  void SetStationRows(const std::vector<std::string>& adapterIds) override;
  void ShowStationRow(size_t row, const StationRow& state) override;

  // Components, under their designer names.
  QPushButton* BitBtn2;
  GaugeWidget* CG;
  QLabel* ShowLabel;
  // A station's parts; null in the one-button window. The rows only in a gang's.
  QLabel* stationImage = nullptr;
  VerdictLabel* stationVerdict = nullptr;
  QLabel* stationTally = nullptr;
  StationRows* stationRows = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;
  int Scaled(int pixels_at_120_dpi) const;
  void BuildWindow();
  void CentreOnScreen();
  void CentreOnceTheFrameIsKnown();
  // The station's parts top to bottom, the window as wide and high as they need.
  void LayOutStation();

  WindowController controller_;
  std::unique_ptr<OpenDialog> OpenDialog1;
  std::unique_ptr<ErrorDisplay> errorDisplay_;
  // The layout is given for 120 dpi; this is the factor for the screen the window shows on.
  double scaleFactor_ = 1.0;
  bool shown_ = false;
  // The image line's whole text, shortened in the middle where the screen is too narrow for it.
  QString stationImageText_;
};

// The program's one window, set by main while the window exists.
extern TRCom* RCom;

}  // namespace varnel
