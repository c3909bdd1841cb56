#include "gauge_widget.h"

#include <QPainter>
#include <QString>

namespace varnel {

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {
  // The picture covers every pixel, so Qt need not clear the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeWidget::SetMaxValue(int32_t value) {
  if (model_.SetMaxValue(value)) update();
}

void GaugeWidget::SetProgress(int32_t value) {
  if (model_.SetProgress(value)) update();
}

void GaugeWidget::SetForeColor(const QColor& color) {
  foreColor_ = color;
  update();
}

void GaugeWidget::SetBackColor(const QColor& color) {
  backColor_ = color;
  update();
}

QImage GaugeWidget::Render() const {
  // Composed in the screen's own pixels: the frame stays one pixel wide and the text is set at
  // the screen's resolution, never drawn small and scaled up. Raster operations only work on a
  // raster image, so the picture is composed off screen.
  const qreal ratio = devicePixelRatioF();
  QImage image(QSize(qRound(width() * ratio), qRound(height() * ratio)), QImage::Format_RGB32);
  image.fill(Qt::black);
  const QRect inner = image.rect().adjusted(1, 1, -1, -1);
  if (!inner.isEmpty()) DrawInside(image, inner, ratio);
  image.setDevicePixelRatio(ratio);
  return image;
}

void GaugeWidget::DrawInside(QImage& image, const QRect& inner, qreal ratio) const {
  QPainter painter(&image);
  painter.fillRect(inner, backColor_);

  const int percent = model_.PercentDone();
  const int bar_width = static_cast<int>(static_cast<int64_t>(inner.width()) * percent / 100);
  painter.fillRect(QRect(inner.left(), inner.top(), bar_width, inner.height()), foreColor_);

  // XOR with white turns every text pixel into the inverse of what lies beneath it. Without
  // antialiasing each pixel is either inverted or untouched, never a blend.
  QFont text_font = font();
  if (text_font.pixelSize() > 0) {
    text_font.setPixelSize(qRound(text_font.pixelSize() * ratio));
  } else {
    text_font.setPointSizeF(text_font.pointSizeF() * ratio);
  }
  text_font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(text_font);
  painter.setPen(Qt::white);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.drawText(inner, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

void GaugeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Render());
}

}  // namespace varnel
