// Pictures of the station windows for a person to look at: a single station whose chip failed
// and a gang of three with one failed socket, each saved with the window manager's frame.
//
//   station_shots FOLDER PREFIX        (FOLDER/PREFIX-single.png, FOLDER/PREFIX-gang.png)
//
// Run on an X display with a window manager (station_shots.sh); the windows run no job, the
// StationView is driven as the controller drives it.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <functional>

#include "Unit1.h"
#include "window_scaling.h"

namespace {

bool Shoot(const QString& file, bool gang, const std::function<void(varnel::TRCom&)>& drive) {
  // No job runs: the link library is never loaded.
  varnel::TRCom window;
  window.BecomeStation(gang);
  drive(window);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  // Give the window manager time to frame the window and the window to centre itself in it.
  QTest::qWait(1500);
  const QRect frame = window.frameGeometry();
  const QPixmap shot =
      window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  const bool saved = shot.save(file);
  std::printf("%s %s\n", saved ? "saved" : "could not save", file.toLocal8Bit().constData());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: station_shots FOLDER PREFIX\n");
    return 2;
  }
  varnel::UseWholeScaleFactors();
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(folder);
  const std::string image = "fw.bin  SHA-256 68702909a1c4\u2026";

  const bool single = Shoot(folder + "/" + prefix + "-single.png", false, [&](varnel::TRCom& w) {
    w.ShowStationImage(image, true);
    w.SetGaugeProgress(100);
    w.SetLabelText("Verify false! 1");
    w.ShowVerdict(varnel::Verdict::kFailed, "Verify false! 1");
    w.ShowTally("Passed 12  Failed 1");
  });
  const bool gang = Shoot(folder + "/" + prefix + "-gang.png", true, [&](varnel::TRCom& w) {
    w.ShowStationImage(image, true);
    w.SetStationRows({"1-1.1", "1-1.2", "1-1.3"});
    w.ShowStationRow(0, {"1-1.1", "", 100, varnel::Verdict::kPassed, "Verify Successfully!",
                         "Serial number 20004", "Passed 4  Failed 0"});
    w.ShowStationRow(1, {"1-1.2", "1 byte differs", 100, varnel::Verdict::kFailed,
                         "Verify false! 1", "Serial number 20005", "Passed 3  Failed 1"});
    w.ShowStationRow(2, {"1-1.3", "", 100, varnel::Verdict::kPassed, "Verify Successfully!",
                         "Serial number 20006", "Passed 4  Failed 0"});
    w.ShowVerdict(varnel::Verdict::kFailed, "1 of 3 failed");
    w.ShowTally("Passed 11  Failed 1");
  });
  return single && gang ? 0 : 1;
}
