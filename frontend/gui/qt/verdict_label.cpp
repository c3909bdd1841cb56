/*
 * Colours a label by its verdict and, when fitting, shrinks the bold font until the wrapped text
 * fits. The constructor and later callers go through Show, which sets palette and words before
 * FitText measures them; a resize measures again. Each fit starts from the designed font, so the
 * text grows back after a shorter verdict or in a larger label.
 */
#include "verdict_label.h"

#include <QFontMetrics>
#include <QPalette>

namespace varnel {
namespace {

// Contrast against the text colour of at least 5:1, the eye's need at a distance.
const QColor kPassedGreen(0, 128, 0);
const QColor kFailedRed(192, 0, 0);
const QColor kNeutralSilver(192, 192, 192);

// The words are never missing, even where the caller had none to give.
QString WordsFor(Verdict verdict, const QString& text) {
  // Empty text stays empty only for kNone; with kFailed it becomes "Failed".
  if (!text.isEmpty() || verdict == Verdict::kNone) return text;
  return verdict == Verdict::kPassed ? QStringLiteral("Passed") : QStringLiteral("Failed");
}

}  // namespace

VerdictLabel::VerdictLabel(const QFont& font, bool fitting, QWidget* parent)
    : QLabel(parent), designedFont_(font), fitting_(fitting) {
  designedFont_.setBold(true);
  setFont(designedFont_);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setWordWrap(fitting_);
  // Without this the Window colour that Show sets would not be painted behind the text.
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
  Show(Verdict::kNone, QString());
}

QColor VerdictLabel::Background(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPassed:
      return kPassedGreen;
    case Verdict::kFailed:
      return kFailedRed;
    case Verdict::kNone:
      break;
  }
  return kNeutralSilver;
}

QColor VerdictLabel::TextColour(Verdict verdict) {
  return verdict == Verdict::kNone ? QColor(Qt::black) : QColor(Qt::white);
}

void VerdictLabel::Show(Verdict verdict, const QString& text) {
  verdict_ = verdict;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Background(verdict));
  colours.setColor(QPalette::WindowText, TextColour(verdict));
  setPalette(colours);
  setText(WordsFor(verdict, text));
  if (fitting_) FitText();
}

void VerdictLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (fitting_) FitText();
}

void VerdictLabel::FitText() {
  const QRect room = contentsRect();
  if (room.isEmpty()) return;
  QFont fitted = designedFont_;
  const int designed = designedFont_.pixelSize();
  // A designed size of 30 is tried from 30 down to 11; if none fits, 11 stays.
  for (int pixels = designed; pixels > designed / 3; --pixels) {
    fitted.setPixelSize(pixels);
    const QRect needed = QFontMetrics(fitted).boundingRect(
        QRect(0, 0, room.width(), room.height()), Qt::AlignCenter | Qt::TextWordWrap, text());
    if (needed.width() <= room.width() && needed.height() <= room.height()) break;
  }
  setFont(fitted);
}

}  // namespace varnel
