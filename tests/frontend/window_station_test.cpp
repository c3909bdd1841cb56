// The window as a production station (--image): no dialog, the image's line, the verdict after
// every chip and the tally, on a recording shell and the recording fake link library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/window_controller.h"
#include "gui/window_options.h"
#include "image/sha256.h"
#include "recording_shell.h"
#include "temp_folder.h"

#ifdef _WIN32
#include "fake_link_module.h"
using FakeLink = FakeLinkModule;
#else
#include "fake_link_client.h"
using FakeLink = FakeLinkClient;
#endif

namespace {

using varnel::Verdict;
using Action = varnel::WindowCommandLine::Action;

TEST(StationCommandLine, ImageAndGangOrTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // empty: the window opens
    std::string image;
    bool gang;
  };
  const Case cases[] = {
      {{"--image", "fw.bin"}, "", "fw.bin", false},
      {{"--image=C:\\rel\\fw 2.hex", "--gang"}, "", "C:\\rel\\fw 2.hex", true},
      {{"--gang", "--expect-adapters", "3", "--serial", "s.serial"}, "", "", true},
      {{"--image"}, "--image needs an image file", "", false},
      {{"--image="}, "--image needs an image file", "", false},
      {{"--image", "a.bin", "--image=b.bin"}, "--image is given twice", "", false},
      {{"--gang", "--adapter", "1-1"},
       "--gang programs a chip on every adapter: no --adapter",
       "",
       false},
      {{"--image", "a.bin", "b.bin"},
       "unexpected argument b.bin: the image is picked in the window, or fixed by --image FILE",
       "",
       false},
      {{"--gangs"}, "unknown option --gangs", "", false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const varnel::WindowCommandLine line = varnel::ParseWindowCommandLine(c.arguments);
    EXPECT_EQ(line.error, c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(line.action, Action::kUsageError);
      continue;
    }
    ASSERT_EQ(line.action, Action::kOpenWindow);
    EXPECT_EQ(line.options.imageFile, c.image);
    EXPECT_EQ(line.options.gang, c.gang);
    EXPECT_TRUE(line.options.Station());
  }
  EXPECT_FALSE(varnel::ParseWindowCommandLine({"--log", "x.log"}).options.Station());
}

// A raw image's SHA-256: of the whole file (the window's own loader is not used to check it).
std::string Sha256Of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  varnel::Sha256 hash;
  hash.Update(bytes);
  const varnel::Sha256::Digest digest = hash.Finish();
  return varnel::ToHex(digest);
}

class StationTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--image", image_});
    const varnel::WindowCommandLine line = varnel::ParseWindowCommandLine(arguments);
    ASSERT_EQ(line.action, Action::kOpenWindow) << line.error;
    shell_.log.clear();
    controller_ = std::make_unique<varnel::WindowController>(
        shell_, std::make_unique<varnel::FrontEnd>(FAKE_LINK_RECORDING), line.options);
    shell_.controller = controller_.get();
    controller_->FormShow();
  }

  void Press(const std::function<void()>& arrange = [] {}) {
    fake_.Reset();
    arrange();
    shell_.log.clear();
    controller_->BitBtn2Click();
  }

  std::vector<std::string> Errors() const { return shell_.Errors(); }

  // What the station shows for the image file as it is now.
  std::string LineOf(const std::string& file) const {
    return std::filesystem::path(file).filename().string() + "  SHA-256 " +
           Sha256Of(file).substr(0, 16) + "\xE2\x80\xA6";
  }

  FakeLink fake_{FAKE_LINK_RECORDING};
  TempFolder folder_;
  std::string image_ = folder_.Write("fw.bin", ImageBytes(100));
  RecordingShell shell_;
  std::unique_ptr<varnel::WindowController> controller_;
};

TEST_F(StationTest, IsLaidOutFirstShowsItsImageAndProgramsItWithoutTheDialog) {
  Start({});
  ASSERT_FALSE(shell_.log.empty());
  EXPECT_EQ(shell_.log.front(), "become 0");
  EXPECT_EQ(shell_.imageLine, LineOf(image_));
  EXPECT_TRUE(shell_.imageUsable);
  EXPECT_EQ(shell_.tally, "Passed 0  Failed 0");
  EXPECT_TRUE(Errors().empty());

  Press();
  EXPECT_TRUE(shell_.presets.empty());
  EXPECT_EQ(fake_.DeviceIniCalls(), 6);
  EXPECT_EQ(shell_.verdict, Verdict::kPassed);
  EXPECT_EQ(shell_.verdictText, "Verify Successfully!");
  EXPECT_EQ(shell_.tally, "Passed 1  Failed 0");
  EXPECT_EQ(controller_->LastFileName(), image_);
}

// After a chip that passed, each way the next press can end: the green is cleared as the press
// begins and never stays; a press refused before anything is sent is red but counts no chip.
TEST_F(StationTest, TheVerdictOfEveryPressAndTheTally) {
  const std::string other(64, '0');
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void()> arrange;
    Verdict verdict;
    std::string text;
    std::string tally;  // after a first chip that passed, unless it was refused too
    // The error display: only for what is no chip's own outcome, which would hide the verdict.
    bool errorShown = false;
  };
  const Case cases[] = {
      {"pass", {}, [] {}, Verdict::kPassed, "Verify Successfully!", "Passed 2  Failed 0"},
      {"verify false",
       {},
       [&] { fake_.CorruptReadBack(10); },
       Verdict::kFailed,
       "Verify false! 1",
       "Passed 1  Failed 1"},
      {"program fail",
       {},
       [&] { fake_.ScriptDeviceIni("0"); },
       Verdict::kFailed,
       "Program fail!",
       "Passed 1  Failed 1"},
      {"no adapter",
       {},
       [&] { fake_.ScriptDeviceIni("110"); },
       Verdict::kFailed,
       "No adapter found!",
       "Passed 1  Failed 1"},
      {"ended early",
       {},
       [&] { fake_.ScriptDeviceIni("11111x"); },
       Verdict::kFailed,
       "Job ended early!",
       "Passed 1  Failed 1",
       true},
      {"another SHA-256 expected",
       {"--expect-sha256", other},
       [] {},
       Verdict::kFailed,
       "Not started!",
       "Passed 0  Failed 0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.arguments);
    Press();
    Press(c.arrange);
    EXPECT_EQ(shell_.verdict, c.verdict);
    EXPECT_EQ(shell_.verdictText, c.text);
    EXPECT_EQ(shell_.tally, c.tally);
    const auto cleared = std::find(shell_.log.begin(), shell_.log.end(), "verdict none ");
    const auto last = std::find_if(shell_.log.rbegin(), shell_.log.rend(), [](const auto& entry) {
      return entry.rfind("verdict ", 0) == 0;
    });
    ASSERT_NE(cleared, shell_.log.end());
    EXPECT_LT(cleared - shell_.log.begin(), shell_.log.rend() - last - 1);
    EXPECT_EQ(!Errors().empty(), c.errorShown);
    if (!c.errorShown) {
      EXPECT_EQ(shell_.label, c.text);
    }
    if (c.text == "Not started!") {
      EXPECT_EQ(fake_.DeviceIniCalls(), 0);
    }
  }
}

// The file is looked at again at every press: a new release copied over it is loaded, shown and
// programmed; one the station may not program is refused with nothing sent until it is put back.
TEST_F(StationTest, AnImageChangedOnDiskIsCheckedAgainBeforeTheNextChip) {
  const std::string released = Sha256Of(image_);
  const std::string firstLine = LineOf(image_);
  Start({});
  Press();
  folder_.Write("fw.bin", ImageBytes(120, 3));
  Press();
  EXPECT_NE(shell_.imageLine, firstLine);
  EXPECT_EQ(shell_.imageLine, LineOf(image_));
  EXPECT_EQ(controller_->Front().LastJob.verify.imageBytes, 120);
  EXPECT_EQ(shell_.verdict, Verdict::kPassed);

  folder_.Write("fw.bin", ImageBytes(100));
  Start({"--expect-sha256", released});
  folder_.Write("fw.bin", ImageBytes(100, 9));
  Press();
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  EXPECT_FALSE(shell_.imageUsable);
  EXPECT_EQ(shell_.imageLine, LineOf(image_) + " is not the expected image");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("not the expected " + released + "; nothing was programmed"),
            std::string::npos);
  EXPECT_EQ(shell_.verdictText, "Not started!");
  // Refused again without being loaded again while it stays as it is.
  Press();
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(std::count_if(shell_.log.begin(), shell_.log.end(),
                          [](const auto& entry) { return entry.rfind("image", 0) == 0; }),
            0);

  folder_.Write("fw.bin", ImageBytes(100));
  Press();
  EXPECT_TRUE(shell_.imageUsable);
  EXPECT_EQ(shell_.imageLine, firstLine);
  EXPECT_EQ(shell_.verdict, Verdict::kPassed);
  EXPECT_EQ(shell_.tally, "Passed 1  Failed 0");
}

TEST_F(StationTest, AnImageThatCannotBeLoadedAtStartKeepsTheWindowOpen) {
  std::filesystem::remove(image_);
  Start({});
  EXPECT_FALSE(shell_.closed);
  EXPECT_FALSE(shell_.imageUsable);
  EXPECT_EQ(shell_.imageLine, "fw.bin: cannot be loaded");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("no chip is programmed until it is put right"), std::string::npos);

  Press();
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  EXPECT_EQ(shell_.verdictText, "Not started!");

  folder_.Write("fw.bin", ImageBytes(100));
  Press();
  EXPECT_TRUE(shell_.imageUsable);
  EXPECT_EQ(shell_.verdict, Verdict::kPassed);
}

}  // namespace
