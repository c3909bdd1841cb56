#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <exception>

#include "job.h"
#include "message_box_error_display.h"
#include "qt_file_open_dialog.h"
#include "window_fonts.h"

namespace varnel {

TRCom* RCom = nullptr;

namespace {

const QColor kSkyBlue(166, 202, 240);
const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
constexpr double kDesignDpi = 120.0;

std::string FolderOf(const std::string& file_name) {
  if (file_name.empty()) return {};
  const QString name = QFile::decodeName(file_name.c_str());
  return QFile::encodeName(QFileInfo(name).absolutePath()).toStdString();
}

}  // namespace

TRCom::TRCom()
    : TRCom(std::make_unique<FrontEnd>(), std::make_unique<QtFileOpenDialog>(),
            std::make_unique<MessageBoxErrorDisplay>()) {}

TRCom::TRCom(std::unique_ptr<FrontEnd> front_end, std::unique_ptr<FileOpenDialog> open_dialog,
             std::unique_ptr<ErrorDisplay> error_display)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      front_end_(std::move(front_end)),
      OpenDialog1(std::move(open_dialog)),
      error_display_(std::move(error_display)) {
  BuildWindow();
}

int TRCom::Scaled(int pixels_at_120_dpi) const {
  return qRound(pixels_at_120_dpi * scale_factor_);
}

void TRCom::BuildWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  scale_factor_ = screen->logicalDotsPerInch() / kDesignDpi;

  setWindowTitle(QStringLiteral("USB Varnel"));
  setFixedSize(Scaled(474), Scaled(147));
  QPalette window_palette = palette();
  window_palette.setColor(QPalette::Window, kSkyBlue);
  setPalette(window_palette);
  setAutoFillBackground(true);
  setFont(DialogFont(Scaled(14)));

  BitBtn2 = new QPushButton(QStringLiteral("Program"), this);
  BitBtn2->setGeometry(Scaled(162), Scaled(35), Scaled(116), Scaled(37));
  QFont button_font = CalligraphicFont(Scaled(25));
  button_font.setBold(true);
  BitBtn2->setFont(button_font);
  QPalette button_palette = BitBtn2->palette();
  button_palette.setColor(QPalette::ButtonText, kBlue);
  BitBtn2->setPalette(button_palette);
  BitBtn2->setFocusPolicy(Qt::StrongFocus);
  connect(BitBtn2, &QPushButton::clicked, this, &TRCom::BitBtn2Click);

  CG = new GaugeWidget(this);
  CG->setGeometry(Scaled(4), Scaled(112), Scaled(464), Scaled(23));
  CG->SetForeColor(kBlue);
  CG->SetBackColor(kSilver);
  CG->setFont(DialogFont(Scaled(15)));

  // Created after the gauge and raised, so it lies over the gauge and Qt repaints it on top of
  // every gauge redraw; without a background of its own the gauge shows through.
  ShowLabel = new QLabel(this);
  ShowLabel->setAutoFillBackground(false);
  ShowLabel->setTextFormat(Qt::PlainText);
  ShowLabel->setFont(DialogFont(Scaled(15)));
  QPalette label_palette = ShowLabel->palette();
  label_palette.setColor(QPalette::WindowText, kWhite);
  ShowLabel->setPalette(label_palette);
  ShowLabel->setGeometry(Scaled(10), Scaled(115), 0, Scaled(16));
  ShowLabel->raise();

  BitBtn2->setFocus();
}

void TRCom::CentreOnScreen() {
  // At the first show the frame's size is known; move() places the frame.
  const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            frameGeometry().size(), screen()->availableGeometry());
  move(centred.topLeft());
}

void TRCom::SetGaugeMaxValue(int32_t value) {
  CG->SetMaxValue(value);
}

void TRCom::SetGaugeProgress(int32_t value) {
  CG->SetProgress(value);
}

void TRCom::SetLabelText(const std::string& text) {
  ShowLabel->setText(QString::fromLocal8Bit(text));
  // The label sizes itself to its text; its height stays the designed one.
  ShowLabel->resize(ShowLabel->sizeHint().width(), Scaled(16));
}

void TRCom::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TRCom::FormShow() {
  front_end_->CreateStreams();
}

void TRCom::FormClose() {
  front_end_->DestroyStreams();
}

void TRCom::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreOnScreen();
  try {
    FormShow();
  } catch (const std::exception& error) {
    // Without its streams the window cannot run a job: this is a failed start.
    ShowError(error.what());
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TRCom::closeEvent(QCloseEvent* event) {
  if (handling_click_) {
    close_deferred_ = true;
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TRCom::BitBtn2Click() {
  BitBtn2->setEnabled(false);
  handling_click_ = true;
  std::string failure;
  bool failed = false;
  try {
    ChooseFileAndRunJob();
  } catch (const std::exception& error) {
    failed = true;
    failure = error.what();
  }
  BitBtn2->setEnabled(true);
  if (failed) ShowError(failure);
  handling_click_ = false;
  if (close_deferred_) close();
}

void TRCom::ChooseFileAndRunJob() {
  OpenDialogPreset preset;
  preset.file_name = last_file_name_;
  preset.initial_folder = FolderOf(last_file_name_);
  preset.filters = {{"Bin File(*.bin)", "*.bin"}, {"All Files(*.*)", "*.*"}};
  preset.selected_filter = 0;
  const std::optional<std::string> chosen = OpenDialog1->Execute(this, preset);
  if (!chosen) return;
  last_file_name_ = *chosen;
  RunJob(*front_end_, *this, last_file_name_);
}

void TRCom::ShowError(const std::string& message) {
  error_display_->Show(message);
}

}  // namespace varnel
