#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "gui/station_view.h"

namespace varnel {

// A verdict as the operator sees it: green for a chip (or set) that passed, red for any other
// end, neutral while there is none, always with its words in bold and in a colour that stands out
// from the background, so that a colour-blind operator reads what the colour says.
class VerdictLabel : public QLabel {
 public:
  // `fitting`: the text wraps at word ends and its size comes down from the font's as far as
  // needed to fit the label (the big verdict area); otherwise the font stays and the label's
  // size hint grows with the text (a gang row's cell).
  VerdictLabel(const QFont& font, bool fitting, QWidget* parent);

  void Show(Verdict verdict, const QString& text);
  Verdict Shown() const { return verdict_; }

  static QColor Background(Verdict verdict);
  static QColor TextColour(Verdict verdict);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The largest pixel size, down from the designed one, at which the wrapped text fits.
  void FitText();

  QFont designedFont_;
  bool fitting_;
  Verdict verdict_ = Verdict::kNone;
};

}  // namespace varnel
