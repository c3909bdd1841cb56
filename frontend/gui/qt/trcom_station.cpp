// The window as a production station: the image line above the button, the verdict area across
// the window below the gauge (or a gang's rows), and the tally under it.
#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <algorithm>

#include "Unit1.h"
#include "window_fonts.h"

namespace varnel {
namespace {

const QColor kFaultRed(160, 0, 0);
// Bold at 53 pixels at 120 dpi: 32 points, a cap height of about 8 mm on a 96-dpi screen, read
// from two metres.
constexpr int kVerdictPixels = 53;
constexpr int kLinePixels = 16;
constexpr int kTallyPixels = 20;
const QString kFaultMark = QStringLiteral("\u26A0 ");

}  // namespace

void TRCom::BecomeStation(bool gang) {
  if (stationVerdict != nullptr) return;
  stationImage = new QLabel(this);
  stationImage->setTextFormat(Qt::PlainText);
  stationImage->setFont(DialogFont(Scaled(kLinePixels)));

  stationVerdict = new VerdictLabel(DialogFont(Scaled(kVerdictPixels)), true, this);

  stationTally = new QLabel(this);
  stationTally->setTextFormat(Qt::PlainText);
  QFont tally_font = DialogFont(Scaled(kTallyPixels));
  tally_font.setBold(true);
  stationTally->setFont(tally_font);
  stationTally->setAlignment(Qt::AlignCenter);

  if (gang) {
    stationRows = new StationRows(scaleFactor_, this);
    CG->hide();
    ShowLabel->hide();
  }
  // Made while the window shows, they would stay hidden without being shown themselves.
  stationImage->show();
  stationVerdict->show();
  stationTally->show();
  if (stationRows != nullptr) stationRows->show();
  LayOutStation();
  // Called as the window first shows, after it was centred at the one-button size.
  CentreOnScreen();
  BitBtn2->setFocus();
}

void TRCom::ShowStationImage(const std::string& text, bool usable) {
  if (stationImage == nullptr) return;
  stationImageText_ = (usable ? QString() : kFaultMark) + QString::fromStdString(text);
  QFont font = stationImage->font();
  font.setBold(!usable);
  stationImage->setFont(font);
  QPalette colours = stationImage->palette();
  colours.setColor(QPalette::WindowText, usable ? QColor(Qt::black) : kFaultRed);
  stationImage->setPalette(colours);
  stationImage->setToolTip(stationImageText_);
  LayOutStation();
}

void TRCom::ShowVerdict(Verdict verdict, const std::string& text) {
  if (stationVerdict == nullptr) return;
  stationVerdict->Show(verdict, QString::fromStdString(text));
}

void TRCom::ShowTally(const std::string& text) {
  if (stationTally == nullptr) return;
  stationTally->setText(QString::fromStdString(text));
  if (stationTally->sizeHint().width() > stationTally->width()) LayOutStation();
}

void TRCom::SetStationRows(const std::vector<std::string>& adapterIds) {
  if (stationRows == nullptr) return;
  stationRows->SetAdapters(adapterIds);
  LayOutStation();
}

void TRCom::ShowStationRow(size_t row, const StationRow& state) {
  if (stationRows == nullptr) return;
  stationRows->ShowRow(row, state);
  // A text longer than its column's room widens the rows: the window grows rather than cut it.
  const QSize needed = stationRows->sizeHint();
  if (needed.width() > stationRows->width() ||
      stationRows->heightForWidth(stationRows->width()) > stationRows->height()) {
    LayOutStation();
  }
}

void TRCom::LayOutStation() {
  const int margin = Scaled(6);
  const int gap = Scaled(8);
  const int line_height = std::max(Scaled(22), stationImage->fontMetrics().height());

  int width = Scaled(474);
  width = std::max(width, stationImage->fontMetrics().horizontalAdvance(stationImageText_));
  width = std::max(width, stationTally->sizeHint().width());
  if (stationRows != nullptr) width = std::max(width, stationRows->sizeHint().width());
  width += 2 * margin;
  // Never wider than the screen: there the image line is shortened in the middle instead.
  width = std::min(width, screen()->availableGeometry().width() - Scaled(16));
  const int inner_width = width - 2 * margin;

  int y = Scaled(6);
  stationImage->setGeometry(margin, y, inner_width, line_height);
  stationImage->setText(
      stationImage->fontMetrics().elidedText(stationImageText_, Qt::ElideMiddle, inner_width));
  y += line_height + gap;

  BitBtn2->move((width - BitBtn2->width()) / 2, y);
  y += BitBtn2->height() + Scaled(14);

  if (stationRows != nullptr) {
    const int rows_height =
        std::max(stationRows->sizeHint().height(), stationRows->heightForWidth(inner_width));
    stationRows->setGeometry(margin, y, inner_width, rows_height);
    y += rows_height + gap;
  } else {
    CG->setGeometry(margin, y, inner_width, Scaled(23));
    ShowLabel->move(margin + Scaled(6), y + Scaled(3));
    y += CG->height() + gap;
  }

  // Two lines of the verdict's words, across the whole window.
  const QFontMetrics verdict_metrics(DialogFont(Scaled(kVerdictPixels)));
  const int verdict_height = 2 * verdict_metrics.lineSpacing() + Scaled(10);
  stationVerdict->setGeometry(0, y, width, verdict_height);
  y += verdict_height + gap;

  stationTally->setGeometry(margin, y, inner_width,
                            std::max(line_height, stationTally->sizeHint().height()));
  y += stationTally->height() + Scaled(6);

  setFixedSize(width, y);
}

}  // namespace varnel
