#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "message_box_error_display.h"
#include "qt_open_dialog.h"
#include "window_fonts.h"
#ifdef VARNEL_X11_CLOSE_REQUEST
#include "x11_close_request.h"
#endif

namespace varnel {

TRCom* RCom = nullptr;

namespace {

const QColor kSkyBlue(166, 202, 240);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
constexpr double kDesignDpi = 120.0;
const QString kWindowTitle = QStringLiteral("USB Varnel");

}  // namespace

TRCom::TRCom(const WindowOptions& options)
    : TRCom(std::make_unique<FrontEnd>(), std::make_unique<QtOpenDialog>(),
            std::make_unique<MessageBoxErrorDisplay>(), options) {}

TRCom::TRCom(std::unique_ptr<FrontEnd> front_end, std::unique_ptr<OpenDialog> open_dialog,
             std::unique_ptr<ErrorDisplay> error_display, const WindowOptions& options)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      controller_(*this, std::move(front_end), options),
      OpenDialog1(std::move(open_dialog)),
      errorDisplay_(std::move(error_display)) {
  BuildWindow();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TRCom::~TRCom() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

int TRCom::Scaled(int pixels_at_120_dpi) const {
  return qRound(pixels_at_120_dpi * scaleFactor_);
}

void TRCom::BuildWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  scaleFactor_ = screen->logicalDotsPerInch() / kDesignDpi;

  setWindowTitle(kWindowTitle);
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
  // Blue while it can be pressed; greyed like any disabled caption while a click runs.
  QPalette button_palette = BitBtn2->palette();
  button_palette.setColor(QPalette::Active, QPalette::ButtonText, kBlue);
  button_palette.setColor(QPalette::Inactive, QPalette::ButtonText, kBlue);
  button_palette.setColor(QPalette::Disabled, QPalette::ButtonText, kGrey);
  BitBtn2->setPalette(button_palette);
  BitBtn2->setFocusPolicy(Qt::StrongFocus);
  BitBtn2->installEventFilter(this);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { controller_.BitBtn2Click(); });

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
  const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            frameGeometry().size(), screen()->availableGeometry());
  // move() places the frame's top-left corner.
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
  // The label sizes itself to its text. Its designed height fits the designed face; a stand-in
  // face may need more, and its descenders must not be cut off.
  const int height = std::max(Scaled(16), ShowLabel->fontMetrics().height());
  ShowLabel->resize(ShowLabel->sizeHint().width(), height);
}

void TRCom::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TRCom::EnableButton(bool enabled) {
  BitBtn2->setEnabled(enabled);
  if (enabled) BitBtn2->setFocus();
}

std::optional<std::string> TRCom::AskForFile(const OpenDialogPreset& preset) {
  return OpenDialog1->Execute(this, preset);
}

void TRCom::ShowError(const std::string& text) {
  errorDisplay_->Show(text);
}

void TRCom::ShowSerialNumber(const std::string& text) {
  setWindowTitle(text.empty()
                     ? kWindowTitle
                     : kWindowTitle + QStringLiteral(" - ") + QString::fromStdString(text));
}

void TRCom::Close() {
  close();
}

void TRCom::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreOnScreen();
  CentreOnceTheFrameIsKnown();
  controller_.FormShow();
}

void TRCom::CentreOnceTheFrameIsKnown() {
  // The window manager adds its frame some time after the first show, and Qt learns its size
  // without telling the window: look for it for a while, then centre the frame.
  auto* poll = new QTimer(this);
  poll->setInterval(20);
  connect(poll, &QTimer::timeout, this, [this, poll, ticks = 0]() mutable {
    const bool framed = frameGeometry().size() != size();
    if (framed) CentreOnScreen();
    if (framed || ++ticks >= 100) poll->deleteLater();
  });
  poll->start();
}

void TRCom::closeEvent(QCloseEvent* event) {
  if (controller_.CloseRequested()) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool TRCom::eventFilter(QObject* watched, QEvent* event) {
  // Enter presses the focused button, as Windows users expect; Qt's push buttons take Space only.
  if (watched == BitBtn2 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && BitBtn2->isEnabled()) {
      BitBtn2->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TRCom::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
#ifdef VARNEL_X11_CLOSE_REQUEST
  if (controller_.ClickRunning() && IsX11CloseRequest(event_type, message, winId())) {
    controller_.CloseRequested();
    return true;
  }
#else
  (void)event_type;
  (void)message;
#endif
  return false;
}

}  // namespace varnel
