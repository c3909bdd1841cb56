#include "gauge_widget.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <optional>
#include <string>

#include "varnel_error.h"

namespace varnel {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);
// Colours as the pixel tests compare them: red, green and blue only.
constexpr QRgb Rgb(int red, int green, int blue) {
  return qRgb(red, green, blue) & 0xFFFFFF;
}
const QRgb kBlackRgb = Rgb(0, 0, 0);
const QRgb kBlueRgb = Rgb(0, 0, 255);
const QRgb kSilverRgb = Rgb(192, 192, 192);
const QRgb kBlueInverted = Rgb(255, 255, 0);
const QRgb kSilverInverted = Rgb(63, 63, 63);

class PaintCountingGauge : public GaugeWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    GaugeWidget::paintEvent(event);
  }
};

// A shown gauge whose paints can be counted after the pending events have run.
class GaugeRedrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gauge_.resize(200, 20);
    gauge_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge_));
    QCoreApplication::processEvents();
    gauge_.paints = 0;
  }

  int PaintsAfterEvents() {
    QCoreApplication::processEvents();
    const int paints = gauge_.paints;
    gauge_.paints = 0;
    return paints;
  }

  PaintCountingGauge gauge_;
};

struct GaugeStep {
  enum Operation { kMax, kProgress } operation;
  int32_t value;
  int32_t maxAfter;
  int32_t progressAfter;
  int percentAfter;
  bool redrawn;
  const char* error = nullptr;
};

TEST_F(GaugeRedrawTest, FollowsTheValueRulesAndRedrawsOnlyWhenTheyAsk) {
  EXPECT_EQ(gauge_.Model().MinValue(), 0);
  EXPECT_EQ(gauge_.Model().MaxValue(), 100);
  EXPECT_EQ(gauge_.Model().PercentDone(), 0);

  const GaugeStep steps[] = {
      {GaugeStep::kMax, 0, 100, 0, 0, false},            // a maximum of 0 is ignored
      {GaugeStep::kMax, 100, 100, 0, 0, true},           // an unchanged maximum still redraws
      {GaugeStep::kProgress, 150, 100, 100, 100, true},  // clamped to the maximum: full
      {GaugeStep::kMax, 50, 50, 50, 100, true},          // progress lowered to the new maximum
      {GaugeStep::kMax, -1, 50, 50, 100, false, "Value must be between 1 and 2147483647"},
      {GaugeStep::kProgress, 0, 50, 0, 0, true},
      {GaugeStep::kProgress, 0, 50, 0, 0, false},  // nothing changed
      {GaugeStep::kMax, 1000, 1000, 0, 0, true},
      {GaugeStep::kProgress, 9, 1000, 9, 0, false},  // value changed, per cent did not
      {GaugeStep::kProgress, 10, 1000, 10, 1, true},
      {GaugeStep::kProgress, -7, 1000, 0, 0, true},  // clamped to the minimum
      {GaugeStep::kMax, 2147483647, 2147483647, 0, 0, true},
      {GaugeStep::kProgress, 2147483647, 2147483647, 2147483647, 100, true},
  };
  int index = 0;
  for (const GaugeStep& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    std::optional<std::string> error;
    try {
      if (step.operation == GaugeStep::kMax) {
        gauge_.SetMaxValue(step.value);
      } else {
        gauge_.SetProgress(step.value);
      }
    } catch (const VarnelError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.value_or(""), step.error ? step.error : "");
    EXPECT_EQ(gauge_.Model().MaxValue(), step.maxAfter);
    EXPECT_EQ(gauge_.Model().Progress(), step.progressAfter);
    EXPECT_EQ(gauge_.Model().PercentDone(), step.percentAfter);
    EXPECT_EQ(PaintsAfterEvents() > 0, step.redrawn);
  }
}

// The gauge as the window lays it out at 120 dpi, grabbed in the screen's device pixels.
QImage RenderAt(int percent) {
  GaugeWidget gauge;
  gauge.resize(464, 23);
  gauge.SetForeColor(kBlue);
  gauge.SetBackColor(kSilver);
  QFont font = gauge.font();
  font.setPixelSize(15);
  gauge.setFont(font);
  gauge.SetProgress(percent);
  const QPixmap grabbed = gauge.grab();
  QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(grabbed.devicePixelRatio());
  return image;
}

QSet<QRgb> ColoursIn(const QImage& image, const QRect& area) {
  QSet<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
  }
  return colours;
}

// Also run where Qt scales by a fraction (the user forces QT_SCALE_FACTOR=1.25): the picture is
// then composed in device pixels, with a one-pixel frame and text set at that size, so every text
// pixel is still an exact inverse and nothing is blended by scaling up.
TEST(GaugeDrawing, FrameBarAndInvertedTextInDevicePixels) {
  struct Case {
    int percent;
    QSet<QRgb> textColours;
  };
  const Case cases[] = {
      {0, {kSilverInverted}},
      {42, {kSilverInverted}},                 // text right of the bar edge
      {50, {kBlueInverted, kSilverInverted}},  // text straddles the edge
      {100, {kBlueInverted}},
  };
  const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  const QSize device_size = QSize(464, 23) * ratio;
  const int right = device_size.width() - 1;
  const int bottom = device_size.height() - 1;
  const int inner_width = device_size.width() - 2;
  const int quarter = device_size.width() / 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    const QImage image = RenderAt(c.percent);
    ASSERT_EQ(image.devicePixelRatio(), ratio);
    ASSERT_EQ(image.size(), device_size);

    EXPECT_EQ(ColoursIn(image, QRect(0, 0, right + 1, 1)), QSet<QRgb>{kBlackRgb});
    EXPECT_EQ(ColoursIn(image, QRect(0, bottom, right + 1, 1)), QSet<QRgb>{kBlackRgb});
    EXPECT_EQ(ColoursIn(image, QRect(0, 0, 1, bottom + 1)), QSet<QRgb>{kBlackRgb});
    EXPECT_EQ(ColoursIn(image, QRect(right, 0, 1, bottom + 1)), QSet<QRgb>{kBlackRgb});

    // The inner top row lies above the text: bar up to its edge (per cent of the inner width,
    // truncated: 194 of 462 pixels at 42%), background after it.
    const int bar_pixels = inner_width * c.percent / 100;
    for (int x = 1; x < right; ++x) {
      const QRgb expected = x <= bar_pixels ? kBlueRgb : kSilverRgb;
      ASSERT_EQ(image.pixel(x, 1) & 0xFFFFFF, expected) << "x " << x;
    }

    // Inside, every pixel is bar, background or the exact inverse of one of them.
    const QSet<QRgb> inner = ColoursIn(image, QRect(1, 1, inner_width, bottom - 1));
    QSet<QRgb> text = inner;
    text.remove(kBlueRgb);
    text.remove(kSilverRgb);
    EXPECT_EQ(text, c.textColours);
    // The text is centred: none of it lies in the outer quarters.
    EXPECT_EQ(ColoursIn(image, QRect(1, 1, quarter - 1, bottom - 1)) & c.textColours, QSet<QRgb>{});
    EXPECT_EQ(
        ColoursIn(image, QRect(right - quarter + 1, 1, quarter - 1, bottom - 1)) & c.textColours,
        QSet<QRgb>{});
  }
}

}  // namespace
}  // namespace varnel
