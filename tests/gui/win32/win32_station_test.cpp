// The Win32 window as a production station, driven through its StationView: the verdict's
// colours and words, a gang's rows, the layout at each dpi, and no GDI object lost. Needs a
// display.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"
#include "scripted_window.h"
#include "station_look.h"
#include "station_panel.h"
#include "temp_folder.h"

namespace varnel::testing {
namespace {

constexpr uint32_t kGreen = 0x007600, kRed = 0xC40000, kGrey = 0xE0E0E0;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

constexpr char kImageText[] = "fw.bin  SHA-256 68702909a1c4\xE2\x80\xA6";

void ChangeDpi(TRCom& window, int dpi) {
  RECT suggested;
  GetWindowRect(window.Handle(), &suggested);
  SendMessageA(window.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&suggested));
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

SIZE TextExtent(HFONT font, const std::string& text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE extent = {};
  GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return extent;
}

// The height of `text` wrapped at word ends into `width` pixels, and the widest of its lines.
SIZE WrappedExtent(HFONT font, const std::string& text, int width) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  RECT area = {0, 0, width, 0};
  DrawTextA(screen, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return SIZE{area.right - area.left, area.bottom - area.top};
}

// The bounding box of the pixels of `ink` inside area; empty when there are none.
RECT InkBox(const Picture& picture, const RECT& area, uint32_t ink) {
  RECT box = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (picture.At(x, y) != ink) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                 std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
    }
  }
  return box;
}

StationRow Ended(const std::string& id, Verdict verdict, const std::string& text) {
  StationRow row;
  row.adapterId = id;
  row.status = verdict == Verdict::kPassed ? "Verify Successfully!" : "1 byte differs at 0x10";
  row.percent = 100;
  row.verdict = verdict;
  row.verdictText = text;
  row.serial = "Serial number 20001";
  row.tally = "Passed 120  Failed 3";
  return row;
}

TEST(Win32Station, WithoutBecomeStationTheWindowIgnoresEveryStationCall) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  const SIZE before = ClientSize(window.Handle());
  Picture expected(before.cx, before.cy);
  PrintClient(window.Handle(), expected);

  window.ShowStationImage(kImageText, false);
  window.ShowVerdict(Verdict::kFailed, "Verify false! 1");
  window.ShowTally("Passed 1  Failed 1");
  window.SetStationRows({"virtual-1", "virtual-2"});
  window.ShowStationRow(0, Ended("virtual-1", Verdict::kFailed, "Program fail!"));

  EXPECT_EQ(window.Station(), nullptr);
  const SIZE after = ClientSize(window.Handle());
  ASSERT_EQ(after.cx, before.cx);
  ASSERT_EQ(after.cy, before.cy);
  Picture seen(after.cx, after.cy);
  PrintClient(window.Handle(), seen);
  int differing = 0;
  for (int y = 0; y < after.cy; ++y) {
    for (int x = 0; x < after.cx; ++x) differing += seen.At(x, y) != expected.At(x, y);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(GetFocus(), window.BitBtn2());
}

// Green or red with white words, grey with black ones; the big words are about 30 pt at the
// window's dpi, and words too long for them still lie whole inside the area.
TEST(Win32Station, TheVerdictAreaShowsItsColourAndItsWords) {
  struct Case {
    Verdict verdict;
    const char* text;
    uint32_t back;
    uint32_t ink;
  };
  const Case cases[] = {
      {Verdict::kNone, "", kGrey, kBlack},
      {Verdict::kPassed, "Verify Successfully!", kGreen, kWhite},
      {Verdict::kFailed, "Verify false! 1", kRed, kWhite},
      {Verdict::kFailed, "Link library not loadable!", kRed, kWhite},
      {Verdict::kFailed, "The chip did not answer the closing check of the program step", kRed,
       kWhite},
  };
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.BecomeStation(false);
  const StationPanel& station = *window.Station();
  const int dpi = window.Dpi();
  LOGFONTA big = {};
  GetObjectA(station.Look().VerdictFont(), sizeof big, &big);
  const double points = -big.lfHeight * 72.0 / dpi;
  EXPECT_GE(points, 28.0);
  EXPECT_LE(points, 36.0);

  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    window.ShowVerdict(item.verdict, item.text);
    const SIZE client = ClientSize(window.Handle());
    Picture picture(client.cx, client.cy);
    PrintClient(window.Handle(), picture);
    const RECT area = station.Layout().verdict;
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.right, client.cx);
    EXPECT_EQ(picture.At(area.left + 1, area.top + 1), item.back);
    EXPECT_EQ(picture.At(area.right - 2, area.bottom - 2), item.back);
    const RECT ink = InkBox(picture, area, item.ink);
    if (*item.text == '\0') {
      EXPECT_GE(ink.left, ink.right);
      continue;
    }
    // Centred, and no letter touches the area's edge, where a cut one would end.
    EXPECT_GT(ink.right - ink.left, (area.right - area.left) / 4);
    EXPECT_LE(std::abs((ink.left + ink.right) - (area.left + area.right)), 8);
    EXPECT_GT(ink.left, area.left);
    EXPECT_LT(ink.right, area.right);
    EXPECT_GT(ink.top, area.top);
    EXPECT_LT(ink.bottom, area.bottom);
    if (TextExtent(station.Look().VerdictFont(), item.text).cx <
        (area.right - area.left) * 9 / 10) {
      // Big letters: a capital is at least two thirds of the font's height.
      EXPECT_GE(ink.bottom - ink.top, -big.lfHeight * 2 / 3);
    }
  }
}

// An image that cannot be programmed is a red line whose white words say why; a usable one is
// black on white.
TEST(Win32Station, TheImageLineShowsAFaultInRedWithItsWords) {
  struct Case {
    const char* text;
    bool usable;
    uint32_t back;
    uint32_t ink;
  };
  const Case cases[] = {
      {kImageText, true, kWhite, kBlack},
      {"fw.bin: the file changed and its SHA-256 is not the expected one", false, kRed, kWhite},
  };
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.BecomeStation(false);
  const RECT line = window.Station()->Layout().image;
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    window.ShowStationImage(item.text, item.usable);
    const SIZE client = ClientSize(window.Handle());
    Picture picture(client.cx, client.cy);
    PrintClient(window.Handle(), picture);
    EXPECT_EQ(picture.At(line.left, line.top), item.back);
    EXPECT_EQ(picture.At(line.right - 1, line.bottom - 1), item.back);
    EXPECT_GT(InkBox(picture, line, item.ink).right - line.left, (line.right - line.left) / 4);
  }
}

// A set of three with the middle chip failed, then rows for two other adapters: the window
// shrinks to them, a late word for the third row is dropped, and the focus stays on the button.
TEST(Win32Station, AGangShowsARowPerAdapterAndRebuildsThemForOtherIds) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.BecomeStation(true);
  const StationPanel& station = *window.Station();
  window.ShowStationImage(kImageText, true);
  window.SetStationRows({"virtual-1", "virtual-2", "virtual-3"});
  const SIZE three = ClientSize(window.Handle());
  // It grew after it showed, and is still all on the work area.
  RECT frame, work_area;
  GetWindowRect(window.Handle(), &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0);
  EXPECT_GE(frame.left, work_area.left);
  EXPECT_LE(frame.right, work_area.right);
  EXPECT_LE(frame.bottom, work_area.bottom);
  window.ShowStationRow(0, Ended("virtual-1", Verdict::kPassed, "Passed"));
  window.ShowStationRow(1, Ended("virtual-2", Verdict::kFailed, "Verify false! 1"));
  window.ShowStationRow(2, Ended("virtual-3", Verdict::kPassed, "Passed"));
  window.ShowVerdict(Verdict::kFailed, "1 of 3 failed");
  window.ShowTally("Passed 2  Failed 1");
  {
    Picture picture(three.cx, three.cy);
    PrintClient(window.Handle(), picture);
    const uint32_t expected[] = {kGreen, kRed, kGreen};
    ASSERT_EQ(station.Layout().rows.size(), 3u);
    for (size_t row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      const RECT cell = station.Layout().rows[row].verdict;
      EXPECT_EQ(picture.At(cell.left + 2, cell.top + 2), expected[row]);
      EXPECT_GT(InkBox(picture, cell, kWhite).right, cell.left);
      // The row's gauge is full: blue under its per cent.
      const RECT gauge = station.Layout().rows[row].gauge;
      EXPECT_EQ(picture.At(gauge.left + 2, gauge.top + 2), 0x0000FFu);
    }
    const RECT area = station.Layout().verdict;
    EXPECT_EQ(picture.At(area.left + 1, area.top + 1), kRed);
    // No single gauge: the sky blue where the one-button window has it.
    EXPECT_TRUE(IsRectEmpty(&station.Layout().gauge));
  }

  window.SetStationRows({"left", "right"});
  ASSERT_EQ(station.State().rows.size(), 2u);
  EXPECT_EQ(station.State().rows[0].adapterId, "left");
  EXPECT_EQ(station.State().rows[1].verdict, Verdict::kNone);
  EXPECT_EQ(station.Layout().rows.size(), 2u);
  EXPECT_LT(ClientSize(window.Handle()).cy, three.cy);
  EXPECT_EQ(ClientSize(window.Handle()).cy, station.Layout().client.cy);
  window.ShowStationRow(2, Ended("virtual-3", Verdict::kFailed, "Program fail!"));
  EXPECT_EQ(station.State().rows.size(), 2u);
  EXPECT_EQ(GetFocus(), window.BitBtn2());
}

// Every part lies inside the client area, none overlaps the next, and the longest usual texts fit
// their places in their fonts, at each dpi the bench PCs use.
TEST(Win32Station, TheLayoutFitsItsTextsAt96And120And144Dpi) {
  for (const bool gang : {false, true}) {
    ScriptedWindow window(FAKE_LINK_RECORDING);
    window.BecomeStation(gang);
    if (gang) window.SetStationRows({"virtual-1", "virtual-2", "virtual-3"});
    const StationPanel& station = *window.Station();
    for (const int dpi : {96, 120, 144}) {
      SCOPED_TRACE(std::string(gang ? "gang" : "single") + " at " + std::to_string(dpi));
      ChangeDpi(window, dpi);
      const StationLayout& layout = station.Layout();
      const StationLook& look = station.Look();
      const SIZE client = ClientSize(window.Handle());
      EXPECT_EQ(client.cx, layout.client.cx);
      EXPECT_EQ(client.cy, layout.client.cy);
      RECT button;
      GetWindowRect(window.BitBtn2(), &button);
      MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&button), 2);
      EXPECT_EQ(button.top, layout.button.top);
      EXPECT_LE(layout.image.bottom, button.top);
      const LONG above_verdict = gang ? layout.rows.back().verdict.bottom : layout.gauge.bottom;
      EXPECT_LE(button.bottom, gang ? layout.rows.front().adapterId.top : layout.gauge.top);
      EXPECT_LE(above_verdict, layout.verdict.top);
      EXPECT_LE(layout.verdict.bottom, layout.tally.top);
      EXPECT_LE(layout.tally.bottom, client.cy);

      const auto fits = [](HFONT font, const std::string& text, const RECT& place) {
        const SIZE extent = TextExtent(font, text);
        EXPECT_LE(extent.cx, place.right - place.left) << text;
        EXPECT_LE(extent.cy, place.bottom - place.top + 2) << text;
      };
      fits(look.TextFont(), "firmware-v2.bin  SHA-256 68702909a1c4...", layout.image);
      fits(look.CellFont(), "Passed 12345  Failed 678", layout.tally);
      fits(look.VerdictFont(), "Verify Successfully!", layout.verdict);
      for (const StationRowRects& row : layout.rows) {
        fits(look.TextFont(), "virtual-12", row.adapterId);
        fits(look.TextFont(), "Verify Successfully!", row.status);
        fits(look.CellFont(), "Verify false! 1024", row.verdict);
        // The longest outcome wraps within its cell, every word whole.
        const int cellWidth = row.verdict.right - row.verdict.left - 4;
        const SIZE wrapped = WrappedExtent(look.CellFont(), "Verify Successfully!", cellWidth);
        EXPECT_LE(wrapped.cx, cellWidth);
        EXPECT_LE(wrapped.cy, row.verdict.bottom - row.verdict.top - 2);
        fits(look.TextFont(), "Serial number 20001", row.serial);
        fits(look.TextFont(), "Passed 1234  Failed 56", row.tally);
        EXPECT_LE(row.tally.right, client.cx);
      }
    }
    EXPECT_EQ(GetFocus(), window.BitBtn2());
  }
}

// The process's GDI objects as the system counts them. Where it counts none (wine), the room
// left for more, negated: brushes are made until no more are given, then freed. Either way the
// same figure before and after means no object was lost.
long GdiObjects() {
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return counted;
  std::vector<HBRUSH> brushes;
  while (brushes.size() < 1000000) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    if (brush == nullptr) break;
    brushes.push_back(brush);
  }
  for (HBRUSH brush : brushes) DeleteObject(brush);
  return -static_cast<long>(brushes.size());
}

// Fonts and brushes are made once per dpi: rebuilding rows, changing verdicts and repainting
// takes no further GDI objects, nor does coming back to a dpi.
TEST(Win32Station, RowRebuildsAndVerdictChangesKeepTheGdiObjectsFlat) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.BecomeStation(true);
  const auto cycle = [&window](int round) {
    std::vector<std::string> ids;
    for (int id = 0; id < 2 + round % 3; ++id) ids.push_back("virtual-" + std::to_string(id));
    window.SetStationRows(ids);
    const Verdict verdict = round % 2 ? Verdict::kFailed : Verdict::kPassed;
    for (size_t row = 0; row < ids.size(); ++row) {
      window.ShowStationRow(row, Ended(ids[row], verdict, "Verify false! 1"));
    }
    window.ShowVerdict(verdict, round % 4 ? "Program fail!" : "Link library not loadable!");
    window.ShowStationImage(kImageText, round % 5 != 0);
    UpdateWindow(window.Handle());
    if (round % 50 == 49) ChangeDpi(window, round % 100 == 49 ? 144 : window.Dpi());
  };
  for (int round = 0; round < 3; ++round) cycle(round);
  ChangeDpi(window, 96);
  UpdateWindow(window.Handle());
  const long before = GdiObjects();
  for (int round = 0; round < 200; ++round) cycle(round);
  ChangeDpi(window, 96);
  UpdateWindow(window.Handle());
  EXPECT_EQ(GdiObjects(), before);
}

// The virtual adapter with settings of its own: its library reads them once and stays loaded
// for the rest of the process (it writes its files as the process ends), so each test loads a
// copy of its own, which counts its chips from the first.
class VirtualAdapterSetting {
 public:
  VirtualAdapterSetting(const TempFolder& folder, const std::string& setting)
      : library_(folder.File("virtual-adapter")) {
    std::filesystem::create_directory(library_);
    library_ += "\\Quorlink.dll";
    std::filesystem::copy_file(VIRTUAL_QUORLINK, library_);
    _putenv(("VARNEL_VIRTUAL_ADAPTER=" + setting).c_str());
  }
  ~VirtualAdapterSetting() { _putenv("VARNEL_VIRTUAL_ADAPTER="); }
  const std::string& Library() const { return library_; }

 private:
  std::string library_;
};

// A bench shortcut with --image on the virtual adapter, whose second chip has a flipped cell:
// each chip is one key press, no dialog; the verdict's colour and words, which are the label's
// last word, and the tally follow each chip.
TEST(Win32Station, OneKeyPerChipProgramsTheFixedImageWithItsVerdictAndTally) {
  TempFolder folder;
  const std::string image = folder.Write("fw.bin", ImageBytes(3000));
  const VirtualAdapterSetting adapter(folder, "faulty-chip=2,flip=100:0x04");
  WindowOptions options;
  options.imageFile = image;
  options.logFile = folder.File("bench.log");
  {
    ScriptedWindow window(adapter.Library(), options);
    ASSERT_NE(window.Station(), nullptr);
    const StationPanel& station = *window.Station();
    EXPECT_FALSE(station.State().gang);
    EXPECT_EQ(station.State().imageText.rfind("fw.bin  SHA-256 ", 0), 0u)
        << station.State().imageText;
    EXPECT_TRUE(station.State().imageUsable);
    EXPECT_EQ(station.State().tally, "Passed 0  Failed 0");
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    EXPECT_EQ(ClientSize(window.Handle()).cy, station.Layout().client.cy);

    struct Press {
      WPARAM key;
      Verdict verdict;
      uint32_t colour;
      const char* label;
      const char* tally;
    };
    const Press presses[] = {
        {VK_SPACE, Verdict::kPassed, kGreen, "Verify Successfully!", "Passed 1  Failed 0"},
        {VK_RETURN, Verdict::kFailed, kRed, "Verify false! 1", "Passed 1  Failed 1"},
        {VK_SPACE, Verdict::kPassed, kGreen, "Verify Successfully!", "Passed 2  Failed 1"},
    };
    for (const Press& press : presses) {
      SCOPED_TRACE(press.tally);
      ASSERT_EQ(GetFocus(), window.BitBtn2());
      SendMessageA(window.BitBtn2(), WM_KEYDOWN, press.key, 0);
      if (press.key == VK_SPACE) SendMessageA(window.BitBtn2(), WM_KEYUP, press.key, 0);
      window.PumpMessages();
      EXPECT_TRUE(window.presets.empty());
      EXPECT_EQ(window.ShowLabel(), press.label);
      EXPECT_EQ(station.State().verdict, press.verdict);
      EXPECT_EQ(station.State().verdictText, press.label);
      EXPECT_EQ(station.State().tally, press.tally);
      const SIZE client = ClientSize(window.Handle());
      Picture picture(client.cx, client.cy);
      PrintClient(window.Handle(), picture);
      const RECT area = station.Layout().verdict;
      EXPECT_EQ(picture.At(area.left + 1, area.top + 1), press.colour);
      EXPECT_GT(InkBox(picture, area, kWhite).right, area.left);
    }
    // No box covers the failed chip's verdict or waits for a key: the log tells where it differs.
    EXPECT_TRUE(window.errors.empty());
  }
  std::ifstream log(options.logFile);
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) ++lines;
  EXPECT_EQ(lines, 3);
}

// The file's bytes; empty when it is missing.
std::vector<uint8_t> FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bench shortcut with --image --gang on three virtual adapters, the second with a flipped
// cell: one key programs the set through the varnel-cli workers beside this program; each row
// shows its chip's verdict in its colour, the set's verdict and the tally follow, each chip is
// a log line, and the good chips hold the image.
TEST(Win32Station, OneKeyProgramsTheWholeGangThroughItsWorkers) {
  TempFolder folder;
  const std::vector<uint8_t> bytes = ImageBytes(3000);
  const std::string image = folder.Write("fw.bin", bytes);
  const std::string dumps[] = {folder.File("chip1.bin"), folder.File("chip3.bin")};
  const VirtualAdapterSetting adapter(
      folder, "adapters=3,flip@2=0x10,memory-dump@1=" + dumps[0] + ",memory-dump@3=" + dumps[1]);
  WindowOptions options;
  options.imageFile = image;
  options.gang = true;
  options.logFile = folder.File("bench.log");
  {
    ScriptedWindow window(adapter.Library(), options);
    ASSERT_NE(window.Station(), nullptr);
    const StationPanel& station = *window.Station();
    EXPECT_TRUE(station.State().gang);
    ASSERT_EQ(GetFocus(), window.BitBtn2());
    SendMessageA(window.BitBtn2(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(window.BitBtn2(), WM_KEYUP, VK_SPACE, 0);
    window.PumpMessages();

    EXPECT_TRUE(window.presets.empty());
    const StationState& state = station.State();
    ASSERT_EQ(state.rows.size(), 3u);
    ASSERT_EQ(station.Layout().rows.size(), 3u);
    const SIZE client = ClientSize(window.Handle());
    Picture picture(client.cx, client.cy);
    PrintClient(window.Handle(), picture);
    const Verdict verdicts[] = {Verdict::kPassed, Verdict::kFailed, Verdict::kPassed};
    const uint32_t colours[] = {kGreen, kRed, kGreen};
    for (size_t row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(state.rows[row].adapterId, "virtual-" + std::to_string(row + 1));
      EXPECT_EQ(state.rows[row].verdict, verdicts[row]);
      const RECT cell = station.Layout().rows[row].verdict;
      EXPECT_EQ(picture.At(cell.left + 2, cell.top + 2), colours[row]);
      EXPECT_GT(InkBox(picture, cell, kWhite).right, cell.left);
    }
    EXPECT_EQ(state.rows[1].verdictText, "Verify false! 1");
    EXPECT_EQ(state.verdict, Verdict::kFailed);
    EXPECT_EQ(state.verdictText, "1 of 3 failed");
    EXPECT_EQ(state.tally, "Passed 2  Failed 1");
    const RECT area = station.Layout().verdict;
    EXPECT_EQ(picture.At(area.left + 1, area.top + 1), kRed);
    EXPECT_EQ(GetFocus(), window.BitBtn2());
  }
  std::ifstream log(options.logFile);
  int lines = 0;
  for (std::string line; std::getline(log, line);) lines += line.empty() ? 0 : 1;
  EXPECT_EQ(lines, 3);
  for (const std::string& dump : dumps) {
    SCOPED_TRACE(dump);
    const std::vector<uint8_t> chip = FileBytes(dump);
    ASSERT_GE(chip.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), chip.begin()));
  }
}

// Not a check: holds a station on the screen for a screenshot, when VARNEL_STATION_SHOT names
// one ("single" or "gang"); the window stays until it is closed.
TEST(Win32StationShot, HoldsAStationOnTheScreen) {
  const char* shot = std::getenv("VARNEL_STATION_SHOT");
  if (shot == nullptr) GTEST_SKIP() << "no screenshot asked for";
  const bool gang = std::string(shot) == "gang";
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.BecomeStation(gang);
  window.ShowStationImage(kImageText, true);
  if (gang) {
    window.SetStationRows({"virtual-1", "virtual-2", "virtual-3"});
    window.ShowStationRow(0, Ended("virtual-1", Verdict::kPassed, "Passed"));
    StationRow failed = Ended("virtual-2", Verdict::kFailed, "Verify false! 1");
    failed.serial = "Serial number 20002";
    failed.tally = "Passed 119  Failed 4";
    window.ShowStationRow(1, failed);
    StationRow third = Ended("virtual-3", Verdict::kPassed, "Passed");
    third.serial = "Serial number 20003";
    window.ShowStationRow(2, third);
    window.ShowVerdict(Verdict::kFailed, "Failed: virtual-2");
    window.ShowTally("Passed 359  Failed 10");
  } else {
    window.SetGaugeProgress(100);
    window.SetLabelText("Verify false! 1");
    window.ShowVerdict(Verdict::kFailed, "Verify false! 1");
    window.ShowTally("Passed 41  Failed 2");
  }
  while (window.Handle() != nullptr) {
    window.PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace
}  // namespace varnel::testing
