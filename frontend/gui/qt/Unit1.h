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

  // Components, under their designer names.
  QPushButton* BitBtn2;
  GaugeWidget* CG;
  QLabel* ShowLabel;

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

  WindowController controller_;
  std::unique_ptr<OpenDialog> OpenDialog1;
  std::unique_ptr<ErrorDisplay> errorDisplay_;
  // The layout is given for 120 dpi; this is the factor for the screen the window shows on.
  double scaleFactor_ = 1.0;
  bool shown_ = false;
};

// The program's one window, set by main while the window exists.
extern TRCom* RCom;

}  // namespace varnel
