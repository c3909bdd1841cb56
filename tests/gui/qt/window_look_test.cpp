#include <gtest/gtest.h>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <algorithm>

#include "application_icon.h"
#include "window_fixture.h"
#include "window_fonts.h"

namespace varnel::testing {
namespace {

// The layout is given at 120 dpi and scaled by the screen's logical dpi.
int At120Dpi(int pixels) {
  return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120.0);
}

TEST_F(WindowTest, LooksAsDesigned) {
  EXPECT_EQ(window_->windowTitle(), "USB Varnel");
  const QSize client(At120Dpi(474), At120Dpi(147));
  EXPECT_EQ(window_->size(), client);
  EXPECT_EQ(window_->minimumSize(), client);
  EXPECT_EQ(window_->maximumSize(), client);
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((window_->frameGeometry().center() - screen_centre).manhattanLength(), 1);

  struct Element {
    const char* name;
    QWidget* widget;
    QRect at120Dpi;
    int fontPixels;
  };
  const Element elements[] = {
      {"window", window_.get(), QRect(0, 0, 474, 147), 14},
      {"BitBtn2", window_->BitBtn2, QRect(162, 35, 116, 37), 25},
      {"CG", window_->CG, QRect(4, 112, 464, 23), 15},
      {"ShowLabel", window_->ShowLabel, QRect(10, 115, 0, 16), 15},
  };
  for (const Element& e : elements) {
    SCOPED_TRACE(e.name);
    if (e.widget != window_.get()) {
      EXPECT_EQ(e.widget->pos(), QPoint(At120Dpi(e.at120Dpi.x()), At120Dpi(e.at120Dpi.y())));
      EXPECT_EQ(e.widget->height(), At120Dpi(e.at120Dpi.height()));
      if (e.widget != window_->ShowLabel) {
        EXPECT_EQ(e.widget->width(), At120Dpi(e.at120Dpi.width()));
      }
    }
    EXPECT_EQ(e.widget->font().pixelSize(), At120Dpi(e.fontPixels));
    // Only the button takes the keyboard focus.
    EXPECT_EQ(e.widget->focusPolicy() != Qt::NoFocus, e.widget == window_->BitBtn2);
  }

  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(166, 202, 240));
  EXPECT_EQ(window_->BitBtn2->text(), "Program");
  EXPECT_TRUE(window_->BitBtn2->font().bold());
  EXPECT_EQ(window_->BitBtn2->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
  EXPECT_TRUE(window_->BitBtn2->isEnabled());
  EXPECT_EQ(window_->CG->ForeColor(), QColor(0, 0, 255));
  EXPECT_EQ(window_->CG->BackColor(), QColor(192, 192, 192));
  EXPECT_EQ(window_->CG->Model().PercentDone(), 0);
  EXPECT_EQ(window_->ShowLabel->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_FALSE(window_->ShowLabel->autoFillBackground());
  EXPECT_EQ(window_->ShowLabel->text(), "");
}

// A widget's place and size on the screen, in device pixels.
QRect DevicePixels(const QWidget* widget) {
  const qreal ratio = widget->devicePixelRatioF();
  return QRect(QPoint(qRound(widget->x() * ratio), qRound(widget->y() * ratio)),
               widget->size() * ratio);
}

// On a 120-dpi screen the window is the table itself, pixel for pixel, however Qt's own scaling
// would have split the 120 dpi into logical pixels and a device pixel ratio.
TEST_F(WindowTest, DevicePixelsAreTheTableAt120Dpi) {
  const QScreen* screen = window_->screen();
  if (screen->logicalDotsPerInch() * screen->devicePixelRatio() != 120.0) {
    GTEST_SKIP() << "screen not at 120 dpi";
  }
  EXPECT_EQ(window_->size() * window_->devicePixelRatioF(), QSize(474, 147));
  EXPECT_EQ(DevicePixels(window_->BitBtn2), QRect(162, 35, 116, 37));
  EXPECT_EQ(DevicePixels(window_->CG), QRect(4, 112, 464, 23));
  EXPECT_EQ(DevicePixels(window_->ShowLabel).topLeft(), QPoint(10, 115));
  EXPECT_EQ(window_->CG->font().pixelSize() * window_->devicePixelRatioF(), 15);

  // The gauge is drawn at the screen's resolution: its picture has the device size, a one-pixel
  // frame, and text pixels that are exact inverses of the bar or background, never blends.
  window_->SetGaugeProgress(50);
  const QPixmap grabbed = window_->CG->grab();
  EXPECT_EQ(grabbed.devicePixelRatio(), window_->devicePixelRatioF());
  const QImage gauge = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(gauge.size(), QSize(464, 23));
  QSet<QRgb> frame, inner;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 464; ++x) {
      const bool on_frame = x == 0 || y == 0 || x == 463 || y == 22;
      (on_frame ? frame : inner).insert(gauge.pixel(x, y) & 0xFFFFFF);
    }
  }
  EXPECT_EQ(frame, QSet<QRgb>{0x000000});
  EXPECT_EQ(inner, (QSet<QRgb>{0x0000FF, 0xC0C0C0, 0xFFFF00, 0x3F3F3F}));
}

TEST(WindowFonts, DesignedFacesOrTheirStandIns) {
  const QString system_sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  const bool has_ms_sans = QFontDatabase::hasFamily("MS Sans Serif");
  EXPECT_EQ(DialogFont(15).family(), has_ms_sans ? "MS Sans Serif" : system_sans);
  EXPECT_EQ(DialogFont(15).pixelSize(), 15);

  QString calligraphic = CalligraphicFont(25).family();
  if (QFontDatabase::hasFamily("华文行楷")) {
    EXPECT_EQ(calligraphic, "华文行楷");
  } else if (QFontDatabase::hasFamily("Z003")) {
    EXPECT_EQ(calligraphic, "Z003");
  }
  EXPECT_EQ(CalligraphicFont(25).styleHint(), QFont::Cursive);
  EXPECT_EQ(FirstInstalledFamily({"No Such Face 1", "No Such Face 2"}), "");
}

// Pixels of the label's area as the screen shows them (the window's backing store).
bool LabelShowsWhite(TRCom& window) {
  QCoreApplication::processEvents();
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  const QRect label = window.ShowLabel->geometry();
  for (int y = label.top(); y <= label.bottom(); ++y) {
    for (int x = label.left(); x <= label.right(); ++x) {
      if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) return true;
    }
  }
  return false;
}

TEST_F(WindowTest, LabelSizesToItsTextAndStaysOnTopOfTheGauge) {
  window_->SetLabelText("Program...");
  const int short_width = window_->ShowLabel->width();
  EXPECT_GE(short_width, window_->ShowLabel->fontMetrics().horizontalAdvance("Program..."));
  window_->SetLabelText("Verify Successfully!");
  EXPECT_GT(window_->ShowLabel->width(), short_width);
  // The designed height, or more where the face's descenders need it.
  EXPECT_EQ(window_->ShowLabel->height(),
            std::max(At120Dpi(16), window_->ShowLabel->fontMetrics().height()));
  EXPECT_TRUE(window_->CG->geometry().contains(window_->ShowLabel->geometry()));
  EXPECT_TRUE(LabelShowsWhite(*window_));

  // A redraw of the gauge alone (new per cent) still leaves the label drawn over it.
  for (int progress : {50, 100}) {
    window_->SetGaugeProgress(progress);
    EXPECT_TRUE(LabelShowsWhite(*window_)) << progress;
  }
}

// The icon is a resource of a static library: a program that links it without the resource's
// initialiser gets an empty icon and the window system's generic one, silently.
TEST(ApplicationIconTest, HasEverySizeItWasMadeIn) {
  const QIcon icon = ApplicationIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage drawn = icon.pixmap(size).toImage();
    EXPECT_EQ(drawn.size(), QSize(size, size));
    // Transparent at the corner, drawn in the middle: the picture, not a blank of the right size.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(drawn.pixel(size / 2, size * 3 / 4)), 0);
  }
}

}  // namespace
}  // namespace varnel::testing
