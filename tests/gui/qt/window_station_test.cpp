// The window as a production station, driven through its StationView as the controller drives
// it: the verdict seen from across the bench, the image line, the tally and a gang's rows.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "window_fixture.h"

namespace varnel::testing {
namespace {

// Fixture that builds the real window around the recording fake link, with a scripted open dialog
// and a capturing error display. The tests call the station methods themselves instead of pressing
// the button, so what the window shows follows from the arguments they pass.
class StationWindowTest : public ::testing::Test {
 protected:
  void Open(bool gang) { OpenWindow(true, gang); }
  void OpenWindow(bool station, bool gang) {
    window_ = std::make_unique<TRCom>(std::make_unique<FrontEnd>(fake_.LibraryFile()),
                                      std::make_unique<ScriptedOpenDialog>(),
                                      std::make_unique<CapturingErrorDisplay>());
    // The window becomes a station before it is shown, so its first exposure already has the
    // station's layout.
    if (station) window_->BecomeStation(gang);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
  }

  // Members are destroyed in reverse order, so the window goes before the fake whose library file
  // it was given.
  FakeLinkClient fake_{FAKE_LINK_RECORDING};
  std::unique_ptr<TRCom> window_;
};

double RelativeLuminance(const QColor& colour) {
  auto linear = [](double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

// The order of the two colours does not matter. The result runs from 1 for equal colours to 21 for
// black on white, and the 0.05 keeps the divisor above zero.
double Contrast(const QColor& a, const QColor& b) {
  const double lighter = std::max(RelativeLuminance(a), RelativeLuminance(b));
  const double darker = std::min(RelativeLuminance(a), RelativeLuminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// The label's text fits inside it as the label lays it out (wrapped where it wraps).
void ExpectTextFits(const QLabel* label) {
  if (label->text().isEmpty()) return;
  SCOPED_TRACE(label->text().toStdString());
  const QRect room = label->contentsRect();
  // The label's own wrapping is passed on; without it a wrapped text would be measured as one long
  // line and fail on its width.
  const int flags = label->alignment() | (label->wordWrap() ? Qt::TextWordWrap : 0);
  // The result is not clipped to the room, so a text that does not fit comes back larger than the
  // room and fails below.
  const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
  EXPECT_LE(needed.width(), room.width());
  EXPECT_LE(needed.height(), room.height());
}

// Every visible part lies inside the window, and no text is cut.
void ExpectEverythingFits(const TRCom& window) {
  // The search goes through the whole widget tree, so parts nested inside other widgets are
  // checked too.
  for (const QWidget* part : window.findChildren<QWidget*>()) {
    if (!part->isVisible()) continue;
    SCOPED_TRACE(part->metaObject()->className());
    // A widget's own position counts from its parent, so it is mapped to the window before the two
    // rectangles are compared.
    const QRect in_window(part->mapTo(&window, QPoint(0, 0)), part->size());
    EXPECT_TRUE(window.rect().contains(in_window)) << in_window.x() << "," << in_window.y();
    if (const auto* label = qobject_cast<const QLabel*>(part)) ExpectTextFits(label);
  }
}

TEST_F(StationWindowTest, VerdictAreaShowsColourAndWordsPerVerdict) {
  Open(false);
  struct Case {
    Verdict verdict;
    const char* text;
    const char* shown;
    QColor background;
  };
  const Case cases[] = {
      {Verdict::kPassed, "Verify Successfully!", "Verify Successfully!", QColor(0, 128, 0)},
      {Verdict::kFailed, "Verify false! 1", "Verify false! 1", QColor(192, 0, 0)},
      {Verdict::kFailed, "Link library not loadable!", "Link library not loadable!",
       QColor(192, 0, 0)},
      // The words are never missing, even where none were given.
      {Verdict::kFailed, "", "Failed", QColor(192, 0, 0)},
      {Verdict::kPassed, "", "Passed", QColor(0, 128, 0)},
      {Verdict::kNone, "", "", QColor(192, 192, 192)},
  };
  VerdictLabel* area = window_->stationVerdict;
  ASSERT_NE(area, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // One area takes the cases in turn, so a colour or words left over from the case before would
    // fail the next.
    window_->ShowVerdict(c.verdict, c.text);
    EXPECT_EQ(area->text(), c.shown);
    EXPECT_EQ(area->palette().color(QPalette::Window), c.background);
    // The green is the tightest case: against white its luminance of 0.154 gives 1.05 / 0.204,
    // about 5.1. A lighter green would soon fall below the limit.
    EXPECT_GE(Contrast(area->palette().color(QPalette::Window),
                       area->palette().color(QPalette::WindowText)),
              5.0);
    EXPECT_TRUE(area->font().bold());
    ExpectTextFits(area);
    // The palette holds a colour even when the widget does not paint its background, so the drawn
    // picture is checked as well, near the corner rather than among the letters.
    const QImage drawn = area->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(1, 1)), c.background);
  }
  // Across the window's whole width, and large: the short texts keep the designed 32 points.
  EXPECT_EQ(area->x(), 0);
  EXPECT_EQ(area->width(), window_->width());
  // The last case left the area empty, so a short text is put back before its font is measured.
  window_->ShowVerdict(Verdict::kFailed, "Verify false! 1");
  // A point is 1/72 inch: 43 pixels at 96 dpi are 32.25 points, and the tolerance of one point
  // absorbs the rounding to whole pixels. It needs a font sized in pixels, since pixelSize() is -1
  // for one sized in points.
  const double points = area->font().pixelSize() * 72.0 / area->logicalDpiY();
  EXPECT_NEAR(points, 32.0, 1.0);
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
}

TEST_F(StationWindowTest, SingleStationShowsImageTallyAndKeepsItsGauge) {
  Open(false);
  window_->ShowStationImage("fw.bin  SHA-256 68702909a1c4\u2026", true);
  window_->ShowTally("Passed 12  Failed 1");
  const QLabel* image = window_->stationImage;
  EXPECT_EQ(image->text(), QString::fromUtf8("fw.bin  SHA-256 68702909a1c4\u2026"));
  EXPECT_EQ(image->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(window_->stationTally->text(), "Passed 12  Failed 1");
  // The gauge and the label on it stay the single job's, between the button and the verdict.
  EXPECT_TRUE(window_->CG->isVisible());
  EXPECT_TRUE(window_->CG->geometry().contains(window_->ShowLabel->geometry().topLeft()));
  // bottom() is the last row inside a rectangle, so parts that touch pass and an overlap of one
  // row fails: a button at y 10 with height 20 has its bottom at 29, and the gauge may start at
  // 30.
  EXPECT_LT(window_->BitBtn2->geometry().bottom(), window_->CG->y());
  EXPECT_LT(window_->CG->geometry().bottom(), window_->stationVerdict->y());
  EXPECT_LT(window_->stationVerdict->geometry().bottom(), window_->stationTally->y());
  EXPECT_LT(image->geometry().bottom(), window_->BitBtn2->y());
  ExpectEverythingFits(*window_);

  // An image that cannot be programmed now: a fault, in red, with a mark and its words.
  window_->ShowStationImage("fw.bin changed: SHA-256 does not match", false);
  EXPECT_TRUE(image->text().endsWith("fw.bin changed: SHA-256 does not match"));
  // Together with the check above, this shows that something stands before the words without
  // fixing which mark it is.
  EXPECT_NE(image->text(), "fw.bin changed: SHA-256 does not match");
  EXPECT_EQ(image->palette().color(QPalette::WindowText).red(), 160);
  EXPECT_TRUE(image->font().bold());
  // A name too long for the screen is shortened in the middle: its start and end stay readable.
  const std::string long_name(400, 'n');
  window_->ShowStationImage(long_name + ".bin  SHA-256 68702909a1c4", true);
  // The frame counts too, and the available area leaves out what the desktop reserves, such as a
  // task bar.
  EXPECT_LE(window_->frameGeometry().width(), window_->screen()->availableGeometry().width());
  EXPECT_TRUE(image->text().endsWith("68702909a1c4"));
  ExpectEverythingFits(*window_);
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
}

// Without BecomeStation the station calls must change nothing: the window keeps its size and its
// widgets.
TEST_F(StationWindowTest, OneButtonWindowShowsNoStation) {
  OpenWindow(false, false);
  const QSize designed = window_->size();
  // The widgets themselves are kept, not their number, so one replaced by another would also be
  // noticed.
  const auto parts = window_->findChildren<QWidget*>();
  window_->ShowStationImage("fw.bin", false);
  window_->ShowVerdict(Verdict::kFailed, "Verify false! 1");
  window_->ShowTally("Passed 1  Failed 1");
  window_->SetStationRows({"1-1", "1-2"});
  StationRow running;
  running.adapterId = "1-1";
  running.percent = 50;
  window_->ShowStationRow(0, running);
  // A layout change may wait in the event queue, so it gets its chance to act before the
  // comparison.
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->size(), designed);
  EXPECT_EQ(window_->findChildren<QWidget*>(), parts);
  EXPECT_EQ(window_->stationVerdict, nullptr);
}

// Fills three rows with a passed, a failed and a running chip, then changes the adapters twice, to
// fewer and to more rows, to see that the rows are rebuilt and their widgets freed.
TEST_F(StationWindowTest, GangRowsShowEverySocketAndAreRebuiltForOtherAdapters) {
  Open(true);
  EXPECT_FALSE(window_->CG->isVisible());
  EXPECT_FALSE(window_->ShowLabel->isVisible());
  window_->SetStationRows({"1-1.1", "1-1.2", "1-1.3"});
  const StationRow states[] = {
      {"1-1.1", "", 100, Verdict::kPassed, "Verify Successfully!", "Serial number 20001",
       "Passed 4  Failed 0"},
      {"1-1.2", "1 byte differs at 0x0010", 100, Verdict::kFailed, "Verify false! 1",
       "Serial number 20002", "Passed 3  Failed 1"},
      {"1-1.3", "Verify...", 60, Verdict::kNone, "", "Serial number 20003", "Passed 4  Failed 0"},
  };
  for (size_t row = 0; row < 3; ++row) window_->ShowStationRow(row, states[row]);
  // A row the rows do not have is no socket: nothing to show it in.
  window_->ShowStationRow(3, states[0]);
  QCoreApplication::processEvents();

  // The reference is used again after the later SetStationRows calls, so the window must refill
  // this same object rather than replace it.
  const StationRows& rows = *window_->stationRows;
  ASSERT_EQ(rows.Count(), 3u);
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const StationRows::Row& shown = rows.At(row);
    EXPECT_EQ(shown.adapterId->text().toStdString(), states[row].adapterId);
    EXPECT_EQ(shown.gauge->Model().PercentDone(), states[row].percent);
    EXPECT_EQ(shown.status->text().toStdString(), states[row].status);
    EXPECT_EQ(shown.verdict->Shown(), states[row].verdict);
    EXPECT_EQ(shown.verdict->palette().color(QPalette::Window),
              VerdictLabel::Background(states[row].verdict));
    EXPECT_EQ(shown.verdict->text().toStdString(), states[row].verdictText);
    EXPECT_TRUE(shown.verdict->font().bold());
    EXPECT_EQ(shown.serial->text().toStdString(), states[row].serial);
    EXPECT_EQ(shown.tally->text().toStdString(), states[row].tally);
    EXPECT_TRUE(shown.gauge->isVisible());
    if (row > 0) {
      EXPECT_GT(shown.gauge->y(), rows.At(row - 1).gauge->geometry().bottom());
    }
  }
  EXPECT_LT(window_->stationRows->geometry().bottom(), window_->stationVerdict->y());
  ExpectEverythingFits(*window_);

  // Other adapters before the next set: their rows, blank, and no widget of a row left behind.
  const int parts_of_three = window_->findChildren<QWidget*>().size();
  window_->SetStationRows({"2-1", "2-2"});
  QCoreApplication::processEvents();
  ASSERT_EQ(rows.Count(), 2u);
  EXPECT_EQ(rows.At(1).adapterId->text(), "2-2");
  EXPECT_EQ(rows.At(1).verdict->Shown(), Verdict::kNone);
  EXPECT_EQ(rows.At(1).status->text(), "");
  EXPECT_EQ(rows.At(1).gauge->Model().PercentDone(), 0);
  // A row has six widgets: adapter id, gauge, status, verdict, serial and tally. Going from three
  // rows to two must therefore take away exactly six; old rows left behind would raise the count.
  EXPECT_EQ(window_->findChildren<QWidget*>().size(), parts_of_three - 6);
  window_->SetStationRows({"3-1", "3-2", "3-3", "3-4"});
  QCoreApplication::processEvents();
  // Four rows are one more than the three counted, hence six widgets more, whatever the two rows
  // in between did.
  EXPECT_EQ(window_->findChildren<QWidget*>().size(), parts_of_three + 6);
  EXPECT_TRUE(rows.At(3).gauge->isVisible());
  ExpectEverythingFits(*window_);
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
}

// Run again at 120 and 144 dpi (QT_FONT_DPI): the widest usual texts fit their widgets, and a
// status too long for its column wraps and the row grows rather than cutting it.
TEST_F(StationWindowTest, StationFitsTheScreensDpi) {
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  SCOPED_TRACE(dpi);
  // Where a dpi was asked for, the screen must really report it; otherwise the run would pass
  // while testing the default dpi again.
  if (qEnvironmentVariableIsSet("QT_FONT_DPI")) {
    ASSERT_EQ(dpi, qEnvironmentVariableIntValue("QT_FONT_DPI"));
  }
  Open(true);
  window_->ShowStationImage("firmware-release-2026-12.bin  SHA-256 68702909a1c4\u2026", true);
  window_->SetStationRows({"1-1.1", "1-1.2", "1-1.3"});
  window_->ShowStationRow(0, {"1-1.1", "Adapter not accessible!", 0, Verdict::kFailed,
                              "Adapter not accessible!", "", "Passed 1234  Failed 567"});
  window_->ShowStationRow(1, {"1-1.2", "", 100, Verdict::kPassed, "Verify Successfully!",
                              "Serial number 1234567", "Passed 1235  Failed 566"});
  // This status is far wider than its column, so it fits only if the label wraps and its height
  // follows the number of lines.
  window_->ShowStationRow(2, {"1-1.3",
                              "the verify step could not open the link (the adapter could not "
                              "be opened): nothing was verified",
                              100, Verdict::kFailed, "Not verified!", "Serial number 1234568",
                              "Passed 1234  Failed 567"});
  window_->ShowVerdict(Verdict::kFailed, "Verify false! 1");
  window_->ShowTally("Passed 3703  Failed 1700");
  QCoreApplication::processEvents();
  ExpectEverythingFits(*window_);

  // The gang's window is destroyed first; assigning the new one over it would have both alive for
  // a moment.
  window_.reset();
  Open(false);
  window_->ShowStationImage("fw.bin  SHA-256 68702909a1c4\u2026", true);
  window_->ShowVerdict(Verdict::kPassed, "Verify Successfully!");
  window_->ShowTally("Passed 3703  Failed 1700");
  // The label on the gauge is visible in a single station, so it gets a long text too; in the gang
  // it is hidden and the check skips it.
  window_->SetLabelText("Verify Successfully!");
  QCoreApplication::processEvents();
  ExpectEverythingFits(*window_);
}

}  // namespace
}  // namespace varnel::testing
