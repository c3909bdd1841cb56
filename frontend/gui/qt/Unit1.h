#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>

#include "error_display.h"
#include "file_open_dialog.h"
#include "front_end.h"
#include "gauge_widget.h"
#include "job_view.h"

namespace varnel {

// The program's one window: the "Program" button that starts a job, the open dialog that picks
// the image, and the gauge and label through which the job reports. It owns the front end's shared
// state and so the lifetime of PacketStream and SentImage.
class TRCom : public QWidget, public JobView {
 public:
  // The program's window: real dialog, message-box error display, the default link library.
  TRCom();
  // Any of the three may be a stand-in (tests script the user and capture the error display).
  TRCom(std::unique_ptr<FrontEnd> front_end, std::unique_ptr<FileOpenDialog> open_dialog,
        std::unique_ptr<ErrorDisplay> error_display);

  FrontEnd& Front() { return *front_end_; }
  const std::string& LastFileName() const { return last_file_name_; }

  // JobView: how the job reaches CG, ShowLabel and the message pump.
  void SetGaugeMaxValue(int32_t value) override;
  void SetGaugeProgress(int32_t value) override;
  void SetLabelText(const std::string& text) override;
  void PumpMessages() override;

  // Event handlers.
  void FormShow();
  void FormClose();
  void BitBtn2Click();

  // Components, under their designer names.
  QPushButton* BitBtn2;
  GaugeWidget* CG;
  QLabel* ShowLabel;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int Scaled(int pixels_at_120_dpi) const;
  void BuildWindow();
  void CentreOnScreen();
  void ChooseFileAndRunJob();
  void ShowError(const std::string& message);

  std::unique_ptr<FrontEnd> front_end_;
  std::unique_ptr<FileOpenDialog> OpenDialog1;
  std::unique_ptr<ErrorDisplay> error_display_;
  // The layout is given for 120 dpi; this is the factor for the screen the window shows on.
  double scale_factor_ = 1.0;
  std::string last_file_name_;
  bool shown_ = false;
  // True from the click until the job and its error display are over: a close request met in
  // between is remembered and carried out afterwards, so the streams outlive the job.
  bool handling_click_ = false;
  bool close_deferred_ = false;
};

// The program's one window, set by main while the window exists.
extern TRCom* RCom;

}  // namespace varnel
