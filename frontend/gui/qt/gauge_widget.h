#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "job/gauge_model.h"

namespace varnel {

// The progress gauge: a horizontal bar with a single black border and the per cent done as text
// that inverts whatever lies beneath it. Value rules come from GaugeModel; this class only decides
// when to redraw and how the picture looks.
class GaugeWidget : public QWidget {
 public:
  explicit GaugeWidget(QWidget* parent = nullptr);

  const GaugeModel& Model() const { return model_; }

  // Redraws even when the maximum did not change; throws VarnelError for a maximum below MinValue.
  void SetMaxValue(int32_t value);
  // Redraws only when PercentDone changes.
  void SetProgress(int32_t value);

  QColor ForeColor() const { return foreColor_; }
  QColor BackColor() const { return backColor_; }
  void SetForeColor(const QColor& color);
  void SetBackColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The gauge's picture at its current size, in device pixels.
  QImage Render() const;
  // Background, bar and text inside the frame, with the text scaled to device pixels.
  void DrawInside(QImage& image, const QRect& inner, qreal ratio) const;

  GaugeModel model_;
  QColor foreColor_{Qt::black};
  QColor backColor_{Qt::white};
};

}  // namespace varnel
