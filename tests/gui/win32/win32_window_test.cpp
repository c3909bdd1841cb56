// The Win32 window under wine (or on Windows): its geometry at the screen's dpi, the gauge's
// pixels, the open dialog, and whole jobs through the window. Needs a display.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_link_module.h"
#include "gauge_painter.h"
#include "open_dialog.h"
#include "picture.h"
#include "scripted_window.h"
#include "temp_folder.h"
#include "window_fonts.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, so a missing log or store shows up as a failed find in the caller.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tests state their geometry in pixels at 120 dpi and scale it here. MulDiv rounds to the
// nearest pixel instead of cutting off: at 96 dpi a height of 147 is 117.6 and gives 118.
int At(int pixels_at_120_dpi, int dpi) {
  return MulDiv(pixels_at_120_dpi, dpi, 120);
}

// GetWindowRect answers in screen coordinates, while the expected positions are relative to the
// parent's client area. The RECT is mapped as two POINTs, its top left and bottom right corners,
// hence the count of 2.
RECT ChildRect(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Position and size are scaled and rounded separately, then added. At 96 dpi a left of 162 gives
// 130 and a width of 116 gives 93, so the right edge is 223; scaling the sum 278 in one step would
// give 222.
void ExpectRect(const RECT& rect, int left, int top, int width, int height, int dpi) {
  EXPECT_EQ(rect.left, At(left, dpi));
  EXPECT_EQ(rect.top, At(top, dpi));
  EXPECT_EQ(rect.right, At(left, dpi) + At(width, dpi));
  EXPECT_EQ(rect.bottom, At(top, dpi) + At(height, dpi));
}

TEST(Win32Window, LooksAsDesignedAtTheScreensDpi) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  const int dpi = window.Dpi();
  // The test script runs this program at 96 and at 120 dpi and says which one it set.
  if (const char* expected = std::getenv("VARNEL_EXPECT_DPI")) {
    // Without the variable the dpi is not checked, and the rest of the test takes whatever the
    // window reports.
    EXPECT_EQ(dpi, std::atoi(expected));
  }
  std::printf("dpi %d, button face \"%s\", gauge face \"%s\"\n", dpi,
              FaceOf(window.ButtonFont()).c_str(), FaceOf(window.GaugeFont()).c_str());

  char title[64] = {};
  GetWindowTextA(window.Handle(), title, sizeof title);
  EXPECT_STREQ(title, "USB Varnel");
  RECT client;
  GetClientRect(window.Handle(), &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(client.right, At(474, dpi));
  EXPECT_EQ(client.bottom, At(147, dpi));
  const LONG style = GetWindowLongA(window.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  // Centred by the frame on the work area.
  RECT frame, work_area;
  GetWindowRect(window.Handle(), &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0);
  // The sums are twice the centres, which avoids halving odd numbers; a difference of 2 is one
  // pixel off centre.
  EXPECT_LE(std::abs((frame.left + frame.right) - (work_area.left + work_area.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work_area.top + work_area.bottom)), 2);

  {
    SCOPED_TRACE("BitBtn2");
    ExpectRect(ChildRect(window.BitBtn2()), 162, 35, 116, 37, dpi);
  }
  {
    SCOPED_TRACE("CG");
    ExpectRect(window.GaugeRect(), 4, 112, 464, 23, dpi);
  }
  window.SetLabelText("Program");
  const RECT label = window.LabelRect();
  EXPECT_EQ(label.left, At(10, dpi));
  EXPECT_EQ(label.top, At(115, dpi));
  EXPECT_GE(label.bottom - label.top, At(16, dpi));
  EXPECT_GT(label.right, label.left);

  LOGFONTA button_font = {};
  GetObjectA(window.ButtonFont(), sizeof button_font, &button_font);
  // A negative lfHeight asks for the height of the characters without internal leading, a positive
  // one for the whole cell. At 96 dpi the expected value is -20.
  EXPECT_EQ(button_font.lfHeight, -At(25, dpi));
  EXPECT_GE(button_font.lfWeight, FW_BOLD);
  EXPECT_EQ(GetFocus(), window.BitBtn2());
}

TEST(Win32Window, LaysItselfOutAgainWhenTheDpiChanges) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  RECT suggested;
  // The same rectangle is suggested for all three dpi values, so the client size expected below
  // has to follow from the dpi in the message, not from the size of this rectangle.
  GetWindowRect(window.Handle(), &suggested);
  for (int dpi : {144, 96, 120}) {
    SCOPED_TRACE(dpi);
    // The new dpi travels in both words of wParam. SendMessage returns only after the window has
    // handled the change, so the geometry can be read at once.
    SendMessageA(window.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT client;
    GetClientRect(window.Handle(), &client);
    EXPECT_EQ(client.right, At(474, dpi));
    EXPECT_EQ(client.bottom, At(147, dpi));
    ExpectRect(ChildRect(window.BitBtn2()), 162, 35, 116, 37, dpi);
    ExpectRect(window.GaugeRect(), 4, 112, 464, 23, dpi);
  }
}

TEST(Win32Gauge, BarAndAPerCentTextThatInvertsEveryPixelBeneathIt) {
  // Picture::At gives colours as 0xRRGGBB, while a COLORREF from RGB() keeps red in the lowest
  // byte. That is why the same blue is written differently here and in the GaugeLook.
  constexpr uint32_t kBlue = 0x0000FF, kSilver = 0xC0C0C0, kBlack = 0x000000;
  HFONT font = CreateDialogFont(15);
  for (int percent : {0, 42, 50, 100}) {
    SCOPED_TRACE(percent);
    GaugeModel model;
    model.SetProgress(percent);
    Picture picture(464, 23);
    PaintGauge(picture.Dc(), RECT{0, 0, 464, 23}, model,
               GaugeLook{RGB(0, 0, 255), RGB(192, 192, 192), font});
    // Column 0 is the frame, so the bar grows through the 462 inner columns starting at 1, with
    // the division cutting off. 42 per cent gives 1 + 194 = 195, so columns 1 to 194 are blue; 0
    // gives 1, no blue at all; 100 gives 463, where the right frame stands.
    const int bar_end = 1 + 462 * percent / 100;
    int inverted_over_bar = 0, inverted_over_back = 0;
    // Both limits start at the opposite edge, so the first text pixel found replaces them.
    int text_left = 464, text_right = 0;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 464; ++x) {
        const uint32_t pixel = picture.At(x, y);
        if (x == 0 || y == 0 || x == 463 || y == 22) {
          ASSERT_EQ(pixel, kBlack) << x << "," << y;
          continue;
        }
        const uint32_t base = x < bar_end ? kBlue : kSilver;
        // Inverted blue is 0xFFFF00 and inverted silver 0x3F3F3F. Only the plain or the fully
        // inverted colour passes, so smoothed text with shades in between would fail. The
        // assertion stops at the first bad pixel instead of reporting thousands.
        ASSERT_TRUE(pixel == base || pixel == (base ^ 0xFFFFFF)) << x << "," << y << " " << pixel;
        if (pixel == base) continue;
        (x < bar_end ? inverted_over_bar : inverted_over_back)++;
        text_left = std::min(text_left, x);
        text_right = std::max(text_right, x);
      }
    }
    // The text is centred, and where it crosses the bar's end it inverts both colours.
    EXPECT_GT(inverted_over_bar + inverted_over_back, 20);
    // 463 is the sum of the first and last column, twice the centre, so 4 allows two pixels of
    // shift. With no text pixel the untouched limits would add up to 464 and pass, which is why
    // the count above is needed too.
    EXPECT_LE(std::abs((text_left + text_right) - 463), 4);
    if (percent == 0) {
      EXPECT_EQ(inverted_over_bar, 0);
    }
    if (percent == 100) {
      EXPECT_EQ(inverted_over_back, 0);
    }
    // At 50 the bar ends at column 232, the middle of the picture, so centred text has to cross
    // it.
    if (percent == 50) {
      EXPECT_GT(inverted_over_bar, 0);
      EXPECT_GT(inverted_over_back, 0);
    }
  }
  DeleteObject(font);
}

TEST(Win32Gauge, TheWindowPaintsTheLabelOnTopOfTheGauge) {
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.SetGaugeProgress(100);
  window.SetLabelText("Verify Successfully!");
  RECT client;
  GetClientRect(window.Handle(), &client);
  Picture picture(client.right, client.bottom);
  // WM_PRINTCLIENT makes the window draw into the picture's DC, so the result does not depend on
  // what is visible on the screen.
  SendMessageA(window.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Dc()), PRF_CLIENT);
  EXPECT_EQ(picture.At(1, 1), 0xA6CAF0u);  // sky blue
  // The label's place lies inside the gauge, so text painted before the gauge would be covered and
  // the white pixels would be missing.
  const RECT label = window.LabelRect();
  int white = 0;
  for (int y = label.top; y < label.bottom; ++y) {
    for (int x = label.left; x < label.right; ++x) white += picture.At(x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 20);
}

TEST(Win32OpenDialog, PresetFiltersAndOptions) {
  OpenDialogPreset preset = OpenDialogPresetFor("C:\\images\\last.bin");
  OpenDialog dialog(nullptr, preset);
  const OPENFILENAMEW& fields = dialog.Fields();
  static const wchar_t kFilter[] = L"Bin File(*.bin)\0*.bin\0All Files(*.*)\0*.*\0";
  // The filter is a list of pairs, each string ended by a zero and the list by one more. A length
  // is given because a plain conversion would stop at the first zero; std::size also counts the
  // literal's own terminator, so the closing double zero is compared too.
  EXPECT_EQ(std::wstring(fields.lpstrFilter, std::size(kFilter)),
            std::wstring(kFilter, std::size(kFilter)));
  // Filter indexes count from 1, so this is the *.bin pair.
  EXPECT_EQ(fields.nFilterIndex, 1u);
  EXPECT_EQ(std::wstring(fields.lpstrFile), L"C:\\images\\last.bin");
  EXPECT_EQ(std::wstring(fields.lpstrInitialDir), L"C:\\images");
  EXPECT_TRUE(fields.Flags & OFN_HIDEREADONLY);
  EXPECT_TRUE(fields.Flags & OFN_ENABLESIZING);
  // The mask is tested as a whole, so none of the three flags may be set. Without the must-exist
  // flags the dialog accepts the name of a missing file.
  EXPECT_FALSE(fields.Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT));
  EXPECT_EQ(fields.lpstrTitle, nullptr);

  // With no last file the name buffer must still exist, only empty, while the initial folder is a
  // null pointer.
  OpenDialog first(nullptr, OpenDialogPresetFor(""));
  EXPECT_EQ(std::wstring(first.Fields().lpstrFile), L"");
  EXPECT_EQ(first.Fields().lpstrInitialDir, nullptr);
}

// What the open dialog showed, read from inside it while it was up.
struct DialogSeen {
  bool found = false;
  std::string fileName;
  std::string filter;
  // Starts as true, so a dialog that was never read cannot pass the check for a hidden box.
  bool readOnlyBoxVisible = true;
};
// A timer callback has no parameter for the test's own data, so the name to type and what was seen
// pass through these two globals.
DialogSeen g_seen;
std::wstring g_type_name;

// "#32770" is the window class of system dialogs. Returning FALSE ends the enumeration at the
// first visible one, and the handle goes back through the pointer in the parameter.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::string(class_name) == "#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Runs on the test's thread, called from the dialog's own message loop, so searching the current
// thread's windows is enough. Until the dialog is visible it just returns and the timer tries
// again; once found, the timer is killed so that the dialog is answered once.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;
  KillTimer(nullptr, timer);
  constexpr int kFileTypes = 0x470, kFileName = 0x47C, kReadOnly = 0x410;
  char text[MAX_PATH] = {};
  GetDlgItemTextA(dialog, kFileName, text, sizeof text);
  g_seen.fileName = text;
  HWND types = GetDlgItem(dialog, kFileTypes);
  const LRESULT selected = SendMessageA(types, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; the filter then stays empty and the test's
  // comparison fails.
  if (selected >= 0) {
    SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                 reinterpret_cast<LPARAM>(text));
    g_seen.filter = text;
  }
  HWND read_only = GetDlgItem(dialog, kReadOnly);
  g_seen.readOnlyBoxVisible = read_only != nullptr && IsWindowVisible(read_only);
  g_seen.found = true;
  // A typed name of a file that does not exist is taken.
  SetDlgItemTextW(dialog, kFileName, g_type_name.c_str());
  // Posted, not sent, so this callback returns before the dialog handles OK and closes.
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// A typed name reaches the job exactly, also with a letter the ANSI code page lacks (a
// fullwidth "Ａ", which its best-fit conversion would turn into the "A" of another file) or a
// CJK one.
TEST(Win32OpenDialog, ShowsThePresetAndTakesATypedNameOfAMissingFile) {
  struct Typed {
    const wchar_t* typed;
    const char* utf8;
  };
  // The typed name is UTF-16 and the result is expected in UTF-8: the fullwidth letter 0xFF21
  // becomes the three bytes EF BC A1.
  const Typed names[] = {
      {L"typed.bin", "typed.bin"},
      {L"typed\xFF21.bin", "typed\xEF\xBC\xA1.bin"},
      {L"\x56FA\x4EF6.bin", "\xE5\x9B\xBA\xE4\xBB\xB6.bin"},
  };
  for (const Typed& name : names) {
    SCOPED_TRACE(name.utf8);
    TempFolder folder;
    const std::string last = folder.Write("last.bin", ImageBytes(4));
    g_type_name = name.typed;
    // Cleared in each round, or the findings of the previous dialog could satisfy the checks.
    g_seen = {};
    // The timer must be running before Show, which returns only when the dialog has closed. With
    // no window the id 0 is ignored and the system picks one, which the callback receives and uses
    // to kill the timer.
    SetTimer(nullptr, 0, 100, AnswerDialog);
    OpenDialog dialog(nullptr, OpenDialogPresetFor(last));
    const std::optional<std::string> chosen = dialog.Show();
    ASSERT_TRUE(g_seen.found);
    EXPECT_EQ(g_seen.fileName, "last.bin");
    EXPECT_EQ(g_seen.filter, "Bin File(*.bin)");
    EXPECT_FALSE(g_seen.readOnlyBoxVisible);
    ASSERT_TRUE(chosen.has_value());
    // The typed name carries no folder, so the result must be completed with the folder of the
    // last file. No file of that name was written.
    EXPECT_EQ(*chosen, folder.File("") + name.utf8);
  }
}

TEST(Win32Job, AWholeJobThroughTheWindowAndTheKeyboard) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(1000));
  FakeLinkModule fake(FAKE_LINK_RECORDING);
  ScriptedWindow window(FAKE_LINK_RECORDING);
  // One answer for each of the three jobs, in the order they ask for a file.
  window.answers = {image, image, image};
  struct Press {
    const char* name;
    UINT message;
    WPARAM key;
  };
  const Press presses[] = {
      {"click", BM_CLICK, 0},
      {"Enter", WM_KEYDOWN, VK_RETURN},
      {"Space", WM_KEYUP, VK_SPACE},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.name);
    window.enabledInPump.clear();
    // The count of presets before the press; exactly one more afterwards means that one press
    // started one job and not two.
    const size_t clicks = window.presets.size();
    ASSERT_EQ(GetFocus(), window.BitBtn2());
    // A button acts on Space when the key is released, and only if it was pressed before, so the
    // key down goes first. Enter acts on the key down itself.
    if (press.message == WM_KEYUP) SendMessageA(window.BitBtn2(), WM_KEYDOWN, press.key, 0);
    SendMessageA(window.BitBtn2(), press.message, press.key, 0);
    window.PumpMessages();
    EXPECT_EQ(window.presets.size(), clicks + 1);
    EXPECT_FALSE(window.enabledInPump.empty());
    // The button has to be disabled in the records made while the job ran; only the last record
    // may show it enabled.
    EXPECT_EQ(std::count(window.enabledInPump.begin(), window.enabledInPump.end() - 1, true), 0);
    EXPECT_EQ(window.ShowLabel(), "Verify Successfully!");
    EXPECT_EQ(window.CG().PercentDone(), 100);
    EXPECT_TRUE(IsWindowEnabled(window.BitBtn2()));
    // The focus is back on the button: the next key press starts the next job.
    EXPECT_EQ(GetFocus(), window.BitBtn2());
  }
  EXPECT_TRUE(window.errors.empty());
  EXPECT_EQ(window.LastFileName(), image);
}

TEST(Win32Job, AWholeJobOnTheVirtualAdapterLibrary) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(3000));
  ScriptedWindow window(VIRTUAL_QUORLINK);
  window.answers = {image};
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  EXPECT_TRUE(window.errors.empty());
  EXPECT_EQ(window.ShowLabel(), "Verify Successfully!");
  EXPECT_EQ(window.CG().PercentDone(), 100);
  EXPECT_EQ(window.Front().LastJob.outcome(), JobReport::Outcome::kSuccess);
  // An empty record would pass the count below without having observed anything, so it is ruled
  // out first.
  ASSERT_FALSE(window.enabledInPump.empty());
  EXPECT_EQ(std::count(window.enabledInPump.begin(), window.enabledInPump.end(), true), 0);
  EXPECT_TRUE(IsWindowEnabled(window.BitBtn2()));
  EXPECT_EQ(GetFocus(), window.BitBtn2());
}

TEST(Win32Job, ErrorsAndAMissingLinkLibraryAreToldInTheWindow) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(100));
  // The window opens although the library does not exist; the failure appears only when a job gets
  // as far as needing it.
  ScriptedWindow window(folder.File("no-such-link.dll"));
  window.answers = {folder.File("missing.bin"), image};
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  ASSERT_EQ(window.errors.size(), 1u);
  // The first job fails on its image and says nothing of the library, so the image is opened
  // before the library is loaded.
  EXPECT_EQ(window.errors[0], "Cannot open file " + folder.File("missing.bin") + ".");
  EXPECT_TRUE(IsWindowEnabled(window.BitBtn2()));
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  EXPECT_EQ(window.ShowLabel(), "Link library not loadable!");
  EXPECT_EQ(window.CG().PercentDone(), 0);
  ASSERT_EQ(window.errors.size(), 2u);
  // rfind with position 0 finds the text only at the very start, so this is a prefix test. What
  // follows the colon is left open and is printed if the test fails.
  EXPECT_EQ(window.errors[1].rfind(
                "cannot load the link library " + folder.File("no-such-link.dll") + ": ", 0),
            0u)
      << window.errors[1];
}

// The table of every way a job can end is the controller's; here the wiring: a job that fails
// after a successful one replaces that result in the window's label and tells the error display.
TEST(Win32Job, AFailedJobAfterASuccessfulOneShowsItsOwnLastWord) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(100));
  FakeLinkModule fake(FAKE_LINK_RECORDING);
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.answers = {image, image};
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  ASSERT_EQ(window.ShowLabel(), "Verify Successfully!");

  // The fake is reset and scripted only after the first job, so the script applies to the second
  // job alone.
  fake.Reset();
  fake.ScriptDeviceIni("11110");
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  EXPECT_EQ(window.ShowLabel(), "Not verified!");
  // Comparing the whole list also shows that the successful job reported no error and the failed
  // one exactly one.
  EXPECT_EQ(
      window.errors,
      std::vector<std::string>{
          "the verify step could not open the link (no adapter found): nothing was verified."});
  EXPECT_TRUE(IsWindowEnabled(window.BitBtn2()));
}

TEST(Win32Job, CloseDuringAJobClosesTheWindowAfterIt) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(1000));
  FakeLinkModule fake(FAKE_LINK_RECORDING);
  ScriptedWindow window(FAKE_LINK_RECORDING);
  window.answers = {image};
  // The close request is posted before the click and waits in the queue until the job itself pumps
  // messages, so it arrives in the middle of the job. The job must still finish before the window
  // goes.
  PostMessageA(window.Handle(), WM_CLOSE, 0, 0);
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  EXPECT_EQ(window.ShowLabel(), "Verify Successfully!");
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_FALSE(window.Front().StreamsExist());
  // The window's WM_QUIT is left for the program's loop.
  MSG quit;
  // PM_REMOVE also takes the message out of the thread's queue, so it cannot end a message loop of
  // a later test.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The bench's shortcut with --serial: the title shows the number the chip got, the verify read it
// back with the image (the log says so), and the log and the store keep it.
TEST(Win32Job, AJobWithASerialStoreShowsLogsAndProgramsTheNumber) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(300));
  // The numbers run from 42 to 99, so the first job on this fresh store must get 42. The 4 bytes
  // at 0x10 lie within the 300 bytes of the image.
  const std::string settings = "address = 0x10\nsize = 4\nformat = dec\nfirst = 42\nlast = 99\n";
  WindowOptions options;
  options.serialStore =
      folder.Write("line.serial", std::vector<uint8_t>(settings.begin(), settings.end()));
  options.logFile = folder.File("bench.log");
  ScriptedWindow window(VIRTUAL_QUORLINK, options);
  window.answers = {image};
  SendMessageA(window.BitBtn2(), BM_CLICK, 0, 0);
  EXPECT_TRUE(window.errors.empty());
  EXPECT_EQ(window.ShowLabel(), "Verify Successfully!");
  char title[128] = {};
  GetWindowTextA(window.Handle(), title, sizeof title);
  EXPECT_STREQ(title, "USB Varnel - Serial number 42");

  const std::string logged = ReadText(options.logFile);
  // The comma after 42 belongs to the search, or a longer number such as 420 would match as well.
  for (const char* member : {"\"serial\":42,", "\"verified\":true,\"mismatches\":0,"}) {
    EXPECT_NE(logged.find(member), std::string::npos) << member << " in " << logged;
  }
  // The records are read from the same file that held the settings. The line break before each
  // word and the space after 42 tie the match to the start of a line and to the whole number; both
  // the reservation and the pass must still be there after the job.
  const std::string records = ReadText(options.serialStore);
  EXPECT_NE(records.find("\nreserved 42 "), std::string::npos) << records;
  EXPECT_NE(records.find("\npassed 42 "), std::string::npos) << records;
}

}  // namespace
}  // namespace varnel::testing
