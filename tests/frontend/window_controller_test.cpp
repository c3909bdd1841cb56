// The window's behaviour, free of any toolkit: what a click, a close request and a show do, on a
// recording shell and the recording fake link library. Runs natively and under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/error_text.h"
#include "gui/open_dialog_preset.h"
#include "gui/window_controller.h"
#include "gui/window_options.h"
#include "os/adapter_job_lock.h"
#include "recording_shell.h"
#include "report/job_outcome.h"
#include "temp_folder.h"

#ifdef _WIN32
#include "fake_link_module.h"
using FakeLink = FakeLinkModule;
#else
#include "fake_link_client.h"
using FakeLink = FakeLinkClient;
#endif

namespace {

namespace fs = std::filesystem;
using varnel::WindowController;

// Drives the window's controller without a window: a test queues the answer the file dialog will
// give, presses the button through BitBtn2Click, and then reads what the recording shell logged
// and what the fake link library counted. The shell's log is one ordered list, so it can prove
// what came before what, for instance that the button was enabled before an error was shown. Hooks
// on the shell run test code inside the dialog or the job's message pump, which is how closing or
// pressing again during a click is tried. The first fixture uses a plain controller; the second
// builds one from command line options for the checks, log and serial numbers of a bench. Cases in
// one loop share the shell, so label and gauge carry over from one case to the next.
class WindowControllerTest : public ::testing::Test {
 protected:
  // The shell gets its controller before FormShow, which creates the streams that a job and the
  // closing tests rely on.
  void SetUp() override {
    shell_.controller = &controller_;
    controller_.FormShow();
  }

  // Queues exactly one answer, nullopt standing for a cancelled dialog. The log is cleared first,
  // so its indexes count from this click; label, gauge and presets are kept, and so is the fake's
  // script, which the tests reset themselves.
  void Click(std::optional<std::string> answer) {
    shell_.answers = {std::move(answer)};
    shell_.log.clear();
    controller_.BitBtn2Click();
  }

  // Compares whole entries: "enable 1" is counted, an entry that merely contains it is not.
  size_t Count(const std::string& entry) const {
    return static_cast<size_t>(std::count(shell_.log.begin(), shell_.log.end(), entry));
  }

  // Both the fake and the front end are given the same library, so what is scripted here is what
  // the controller's jobs meet. The order of the members matters: controller_ refers to shell_, so
  // it is declared after it and destroyed before it.
  FakeLink fake_{FAKE_LINK_RECORDING};
  TempFolder folder_;
  RecordingShell shell_;
  WindowController controller_{shell_, std::make_unique<varnel::FrontEnd>(FAKE_LINK_RECORDING)};
};

// Takes the same click through four endings: cancel, success, a file that cannot be opened, and an
// error raised inside the link library.
TEST_F(WindowControllerTest, ButtonIsDisabledForTheWholeClickAndEnabledHoweverItEnds) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  const std::string missing = folder_.File("missing.bin");
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    const char* deviceIniScript;
    std::string error;  // the error display's text, or empty
    std::string label;
  };
  // The order counts: "missing file" follows a successful job, so its empty label also shows that
  // the old "Verify Successfully!" is gone.
  const Case cases[] = {
      {"cancelled", std::nullopt, "", "", ""},
      {"finished", image, "", "", "Verify Successfully!"},
      {"missing file", missing, "", "Cannot open file " + missing + ".", ""},
      {"DeviceIni raised", image, "x", "fake DeviceIni raised an error.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Reset();
    fake_.ScriptDeviceIni(c.deviceIniScript);
    std::vector<bool> enabled_in_pump;
    // Samples the button each time the job pumps messages, the moments when a user's press could
    // get in. The hook refers to a local of this round and is replaced before the next click.
    shell_.onPump = [&] { enabled_in_pump.push_back(shell_.buttonEnabled); };
    Click(c.answer);

    // The shortest click, a cancelled one, logs three entries: "enable 0", "ask", "enable 1".
    // Stopping here on fewer keeps the indexing below within the log.
    ASSERT_GE(shell_.log.size(), 3u);
    EXPECT_EQ(shell_.log[0], "enable 0");
    EXPECT_EQ(shell_.log[1], "ask");
    EXPECT_EQ(Count("enable 1"), 1u);
    // The error reaches the display once the button is usable again.
    const auto enabled_at = std::find(shell_.log.begin(), shell_.log.end(), "enable 1");
    // Without an error, enabling the button is the last thing the click does.
    if (c.error.empty()) {
      EXPECT_EQ(enabled_at, shell_.log.end() - 1);
    } else {
      // With an error, "enable 1" is the last entry but one and the error is the last.
      EXPECT_EQ(enabled_at, shell_.log.end() - 2);
      EXPECT_EQ(shell_.log.back(), "error " + c.error);
    }
    // No sample may have found the button enabled. A cancelled click runs no job and may leave the
    // list empty, which passes too.
    EXPECT_EQ(std::count(enabled_in_pump.begin(), enabled_in_pump.end(), true), 0);
    EXPECT_EQ(shell_.label, c.label);
    EXPECT_FALSE(controller_.ClickRunning());
  }
  // A cancel keeps the last file.
  EXPECT_EQ(controller_.LastFileName(), image);
}

// The second click shows what the preset holds after a file was picked, the third that a cancelled
// dialog in between did not lose it.
TEST_F(WindowControllerTest, DialogIsPresetWithTheLastFileOnEveryClick) {
  fs::create_directories(folder_.File("sub"));
  const std::string image = folder_.Write("sub/first.bin", ImageBytes(8));
  Click(image);
  Click(std::nullopt);
  Click(std::nullopt);
  // Click does not clear the presets, so there is one for each of the three dialogs.
  ASSERT_EQ(shell_.presets.size(), 3u);

  // Before any file has been picked, name and folder are empty, but the filters are already there.
  const varnel::OpenDialogPreset& first = shell_.presets[0];
  EXPECT_EQ(first.fileName, "");
  EXPECT_EQ(first.initialFolder, "");
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[0].description, "Bin File(*.bin)");
  EXPECT_EQ(first.filters[0].pattern, "*.bin");
  EXPECT_EQ(first.filters[1].description, "All Files(*.*)");
  EXPECT_EQ(first.filters[1].pattern, "*.*");
  EXPECT_EQ(first.selectedFilter, 0);
  // Presets 1 and 2 were both made after the pick: the full name, and its folder without a
  // trailing separator.
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shell_.presets[i].fileName, image);
    EXPECT_EQ(shell_.presets[i].initialFolder, folder_.File("sub"));
    EXPECT_EQ(shell_.presets[i].filters.size(), 2u);
    EXPECT_EQ(shell_.presets[i].selectedFilter, 0);
  }
}

// A bare name has no folder and gives an empty text, a file in the root keeps the root's slash,
// and a doubled separator before the name is dropped whole.
TEST(OpenDialogPreset, FolderOfAFullName) {
  struct Case {
    std::string file;
    std::string folder;
  };
  std::vector<Case> cases = {
      {"", ""},
      {"x.bin", ""},
      {"/x.bin", "/"},
      {"/data/images/x.bin", "/data/images"},
      {"/data//x.bin", "/data"},
  };
#ifdef _WIN32
  // The root of a drive keeps its backslash, because "C:" alone means the current folder of that
  // drive and not its root.
  cases.push_back({"C:\\x.bin", "C:\\"});
  cases.push_back({"C:\\Images\\x.bin", "C:\\Images"});
  // Forward slashes are kept as they were given, not turned into backslashes.
  cases.push_back({"C:/Images/x.bin", "C:/Images"});
#endif
  for (const Case& c : cases) EXPECT_EQ(varnel::FolderOf(c.file), c.folder) << c.file;
}

// A close request during a click is answered with false and remembered; the controller has the
// shell close once the click has ended. Freeing the streams at once would take them from under the
// running job.
TEST_F(WindowControllerTest, CloseDuringAClickWaitsUntilTheClickIsOver) {
  const std::string image = folder_.Write("x.bin", ImageBytes(1000));
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool closeInDialog;  // else from the job's message pump
  };
  // The second case has no job, so the remembered close must also be carried out when the click
  // ends at the dialog.
  const Case cases[] = {
      {"while the job runs", image, false},
      {"while the dialog is up, then cancel", std::nullopt, true},
      {"while the dialog is up, then a job", image, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Reset();
    // The close of the previous round freed the streams, so the window is shown again to get new
    // ones.
    if (!controller_.Front().StreamsExist()) controller_.FormShow();
    shell_.closed = false;
    std::vector<bool> streams_in_pump;
    bool asked = false;
    // The pump runs more than once in a job; the flag lets the first call alone make the request.
    auto request_close = [&] {
      if (asked) return;
      asked = true;
      EXPECT_FALSE(controller_.CloseRequested());
    };
    // Set to nullptr in the other case, or the hook of an earlier round would stay in place.
    shell_.onAsk = c.closeInDialog ? std::function<void()>(request_close) : nullptr;
    // The request comes before the sample, so the streams are checked from the very pump that
    // asked for the close.
    shell_.onPump = [&] {
      if (!c.closeInDialog) request_close();
      streams_in_pump.push_back(controller_.Front().StreamsExist());
    };
    Click(c.answer);
    EXPECT_TRUE(asked);
    EXPECT_EQ(std::count(streams_in_pump.begin(), streams_in_pump.end(), false), 0);
    // A whole job opens the link six times, so six calls show that the pending close did not cut
    // the job short; a cancelled dialog opens it not once.
    EXPECT_EQ(fake_.DeviceIniCalls(), c.answer ? 6 : 0);
    // The close is carried out once, after the button is enabled again.
    EXPECT_EQ(shell_.log.back(), "close");
    EXPECT_EQ(Count("close"), 1u);
    EXPECT_TRUE(shell_.closed);
    EXPECT_FALSE(controller_.Front().StreamsExist());
  }
}

// With no click running, CloseRequested returns true and has already freed the streams when it
// returns, so there is nothing left to wait for.
TEST_F(WindowControllerTest, CloseWithoutAClickFreesTheStreamsAtOnce) {
  EXPECT_TRUE(controller_.Front().StreamsExist());
  EXPECT_EQ(controller_.Front().JobWordCount, 0);
  EXPECT_TRUE(controller_.CloseRequested());
  EXPECT_FALSE(controller_.Front().StreamsExist());
}

// The hook presses the button again from inside the running job. One preset and six DeviceIni
// calls, the number for a single job, show that the inner press returned before it asked for a
// file.
TEST_F(WindowControllerTest, APressDuringAClickStartsNoSecondJob) {
  const std::string image = folder_.Write("x.bin", ImageBytes(300));
  shell_.onPump = [&] { controller_.BitBtn2Click(); };
  Click(image);
  EXPECT_EQ(shell_.presets.size(), 1u);
  EXPECT_EQ(fake_.DeviceIniCalls(), 6);
}

TEST_F(WindowControllerTest, ANewJobClearsThePreviousResultBeforeItLoadsItsFile) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  Click(image);
  ASSERT_EQ(shell_.label, "Verify Successfully!");
  ASSERT_EQ(shell_.gauge.PercentDone(), 100);

  // The next job has its file: the label is cleared and the gauge emptied before it reports.
  Click(image);
  // Entries 0 and 1 are "enable 0" and "ask", so entries 2 and 3 are the first that follow the
  // choice of a file. "label " with nothing after the space is the label being emptied.
  const std::vector<std::string> opening(shell_.log.begin() + 2, shell_.log.begin() + 4);
  EXPECT_EQ(opening, (std::vector<std::string>{"label ", "progress 0"}));

  // Also when the file then cannot be opened: the error display, and no result on show.
  Click(folder_.File("missing.bin"));
  // The whole log is compared: clearing comes before the attempt to open the file, otherwise the
  // failed click would leave the old result and a full gauge on show.
  EXPECT_EQ(shell_.log, (std::vector<std::string>{
                            "enable 0", "ask", "label ", "progress 0", "enable 1",
                            "error Cannot open file " + folder_.File("missing.bin") + "."}));
  EXPECT_EQ(shell_.gauge.PercentDone(), 0);
}

// What the window's label ends on, and what its error display says, after a job that follows a
// successful one, for each way a job can fail; varnel-cli's exit status for the same job agrees
// on whether it succeeded.
TEST_F(WindowControllerTest, TheLastWordOfEveryJobIsWhatTheWholeJobCameTo) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  const std::string empty = folder_.Write("empty.bin", ImageBytes(0));
  const std::string fake = FAKE_LINK_RECORDING;
#ifdef _WIN32
  // A bare name with a random number, so that two runs of this program at the same time do not
  // hold each other's lock.
  const std::string lockFile = "varnel-controller-test-" + std::to_string(std::random_device{}());
#else
  const std::string lockFile = folder_.File("adapter.lock");
#endif
  struct Case {
    const char* name;
    // Run after the good first job and a reset of the fake, so a script set here acts on the
    // second job alone.
    std::function<void()> arrange;
    std::string file;
    std::string label;
    std::string error;  // as the error display shows it; empty: no error display
  };
  // A script has one character for each call, in order, 0 for failure. DeviceIni "110" fails the
  // third call, the program step's; "11101" the fourth, its closing check; "11110" the fifth, the
  // verify step's. Writes "1000" let one packet through and fail the next three times, which uses
  // up its attempts. Byte 10 of the image is 10 * 7 + 1 = 71, or 47 in hexadecimal, and B8 is that
  // with its bits inverted. Reads "10" lose the second packet: the first brought 64 of 100 bytes,
  // so 36 are missing.
  const Case cases[] = {
      {"success", [] {}, image, "Verify Successfully!", ""},
      {"lead-in step cannot open the link", [&] { fake_.ScriptDeviceIni("0"); }, image,
       "Program fail!", "the lead-in step could not open the link (no adapter found)"},
      {"preparation packet given up", [&] { fake_.ScriptWrites("1000"); }, image, "Program fail!",
       "the preparation step gave up preparation packet 1 of 3 after 3 attempts."},
      {"closing check fails", [&] { fake_.ScriptDeviceIni("11101"); }, image, "Program fail!",
       "the adapter did not answer the closing check of the program step."},
      {"verify step cannot open the link", [&] { fake_.ScriptDeviceIni("11110"); }, image,
       "Not verified!",
       "the verify step could not open the link (no adapter found): nothing was verified."},
      {"finish step cannot open the link", [&] { fake_.ScriptDeviceIni("111110"); }, image,
       "Finish not sent!", "the finish step could not open the link (no adapter found)"},
      {"finish packet given up", [&] { fake_.ScriptWrites("11111111000"); }, image,
       "Finish not sent!", "the finish step gave up the finish packet after 3 attempts."},
      {"program step cannot open the link", [&] { fake_.ScriptDeviceIni("110"); }, image,
       "No adapter found!", "no adapter found (link library " + fake + ")"},
      {"a byte read back differs", [&] { fake_.CorruptReadBack(10); }, image, "Verify false! 1",
       "First difference at address 0x00000A: sent 47, read back B8."},
      {"a read fails", [&] { fake_.ScriptReads("10"); }, image, "Verify false! 36",
       "Read-back stopped early: 36 image bytes were not read back\n"
       "the verify step gave up read-back packet 2 of 2: the read failed\n"
       "the finish packet was not sent: the verify pass had stopped."},
      {"empty image", [] {}, empty, "Nothing verified!",
       "Nothing was verified: the image is empty."},
      {"another job holds the adapter",
       [&] {
         // Gives the front end the lock file that otherJob holds in the loop below. The diagnosis
         // callback returns an empty diagnosis.
         controller_.Front().SystemAdapter = varnel::SystemAdapterAccess{
             lockFile, [](const std::string&) { return varnel::AdapterDiagnosis{}; }};
       },
       image, "Adapter busy!",
       "adapter busy: another job is using it (another job holds " + lockFile +
           "); nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the busy-adapter case sets, so that the opening job of each round runs without
    // the lock.
    controller_.Front().SystemAdapter.reset();
    fake_.Reset();
    // A good job first: if the second one left the label untouched, it would still read as a
    // success and the comparison below would catch it.
    Click(image);
    ASSERT_EQ(shell_.label, "Verify Successfully!");

    fake_.Reset();
    c.arrange();
    // Held to the end of the round in every case, but it matters only where arrange has set
    // SystemAdapter to this file.
    const varnel::AdapterJobLock otherJob(lockFile);
    Click(c.file);
    EXPECT_EQ(shell_.label, c.label);
    // Looks for the first entry that starts with "error "; the substr(6) below cuts off those six
    // characters.
    const auto error = std::find_if(shell_.log.begin(), shell_.log.end(),
                                    [](const std::string& e) { return e.rfind("error ", 0) == 0; });
    EXPECT_EQ(error == shell_.log.end() ? "" : error->substr(6), c.error);
    // Label, error display and exit status must agree: status 0 goes with the success label and
    // with no error, and any other status with neither.
    const bool succeeded = varnel::ExitStatusFor(controller_.Front().LastJob) == 0;
    EXPECT_EQ(succeeded, c.label == "Verify Successfully!");
    EXPECT_EQ(succeeded, c.error.empty());
  }
}

// A job that an error ends between its steps never keeps a step's own result on show.
TEST_F(WindowControllerTest, AJobEndedByAnErrorSaysSo) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  // Five openings succeed and the sixth, the finish step's, raises. By then the verify step has
  // passed, yet its success must not be the label that stays.
  fake_.ScriptDeviceIni("11111x");
  Click(image);
  EXPECT_EQ(shell_.label, "Job ended early!");
  EXPECT_EQ(shell_.log.back(), "error fake DeviceIni raised an error.");
}

// A window started with bench options, its controller made from the command line as the
// programs make it.
class BenchOptionsTest : public ::testing::Test {
 protected:
  // The SHA-256 of folder_.Write("x.bin", ImageBytes(100)).
  static constexpr const char* kImageSha256 =
      "4303a0db0805657f94896cbe70712284dd3d74b1324a92b677b792b63b5d7538";

  // Can be called again within a test for a fresh controller on the same shell and folder. The log
  // is cleared before the controller is made, so errors from its start are still there for
  // Errors(). The shell is pointed at the new controller before FormShow.
  void Start(const std::vector<std::string>& arguments,
             const std::string& library = FAKE_LINK_RECORDING) {
    const varnel::WindowCommandLine line = varnel::ParseWindowCommandLine(arguments);
    ASSERT_EQ(line.action, varnel::WindowCommandLine::Action::kOpenWindow) << line.error;
    shell_.log.clear();
    controller_ = std::make_unique<WindowController>(
        shell_, std::make_unique<varnel::FrontEnd>(library), line.options);
    shell_.controller = controller_.get();
    controller_->FormShow();
  }

  // Resets the fake first, unlike the Click of the other fixture. A fault scripted before this
  // call would be lost, so tests that need one press the button themselves.
  void Click(const std::string& file) {
    fake_.Reset();
    shell_.answers = {file};
    shell_.log.clear();
    controller_->BitBtn2Click();
  }

  std::vector<std::string> Errors() const { return shell_.Errors(); }

  // A log that does not exist gives an empty list, the same as one without lines.
  std::vector<std::string> LogLines(const std::string& file) const {
    std::vector<std::string> lines;
    std::ifstream log(file);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  FakeLink fake_{FAKE_LINK_RECORDING};
  TempFolder folder_;
  RecordingShell shell_;
  // Empty until Start makes it, because the options differ from test to test. Declared last, so it
  // is destroyed before the shell it refers to.
  std::unique_ptr<WindowController> controller_;
};

TEST_F(BenchOptionsTest, AnImageOfAnotherSha256IsRefusedBeforeAnythingIsSent) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  // The expected SHA-256 may be typed in upper case and still matches the lower-case one of the
  // image.
  std::string upper = kImageSha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Well formed with its 64 digits, so the command line accepts it and the refusal comes from the
  // comparison with the image.
  const std::string other(64, '0');
  struct Case {
    std::string expected;
    int deviceIniCalls;
    std::string label;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {upper, 6, "Verify Successfully!", {}},
      {other,
       0,
       "",
       {std::string("the image's SHA-256 is ") + kImageSha256 + ", not the expected " + other +
        "; nothing was programmed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Start({"--expect-sha256", c.expected});
    Click(image);
    // Zero calls show that the refusal came before the link was opened at all.
    EXPECT_EQ(fake_.DeviceIniCalls(), c.deviceIniCalls);
    EXPECT_EQ(shell_.label, c.label);
    EXPECT_EQ(Errors(), c.errors);
  }
}

TEST_F(BenchOptionsTest, EveryJobThatRanIsLoggedAsVarnelCliLogsIt) {
  const std::string log = folder_.File("bench.log");
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  Start({"--log=" + log, "--expect-sha256", kImageSha256});
  EXPECT_TRUE(Errors().empty());

  Click(image);
  // Refused jobs send nothing and write no line: the file is missing, or another image.
  Click(folder_.File("missing.bin"));
  Click(folder_.Write("other.bin", ImageBytes(99)));
  // Each Click resets the count, so this speaks for the last one, the image with the wrong
  // SHA-256.
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  // Set after the reset inside the last Click and followed by a press by hand, since another Click
  // would undo it.
  fake_.CorruptReadBack(10);
  shell_.answers = {image};
  controller_->BitBtn2Click();
  EXPECT_EQ(shell_.label, "Verify false! 1");

  const std::vector<std::string> lines = LogLines(log);
  // Four presses, two lines. The chip numbers 1 and 2 below show that refused jobs do not use up a
  // number either.
  ASSERT_EQ(lines.size(), 2u);
  struct Expected {
    const char* chip;
    const char* outcome;
    const char* exit;
  };
  const Expected expected[] = {{"\"chip\":1,", "\"outcome\":\"success\"", "\"exit\":0,"},
                               {"\"chip\":2,", "\"outcome\":\"verify-false\"", "\"exit\":1,"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].rfind("{\"time\":\"", 0), 0u);
    EXPECT_TRUE(Has(lines[i], "\"tool\":\"varnel "));
    EXPECT_TRUE(Has(lines[i], "\"format\":\"raw\",\"size\":100,"));
    EXPECT_TRUE(Has(lines[i], std::string("\"sha256\":\"") + kImageSha256 + "\""));
    EXPECT_TRUE(Has(lines[i], expected[i].chip));
    EXPECT_TRUE(Has(lines[i], expected[i].outcome));
    EXPECT_TRUE(Has(lines[i], expected[i].exit));
  }
  EXPECT_TRUE(Has(lines[1], "\"first_difference\":10,"));
}

TEST_F(BenchOptionsTest, ALogThatCannotBeOpenedRefusesEveryJobUntilItCan) {
  const std::string folder = folder_.File("share");
  const std::string log = folder_.File("share/bench.log");
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  // The system's reason follows this and differs between platforms, so the tests check the start
  // and the end of the message and leave the middle open.
  const std::string problem = "cannot open the log " + log + ": ";

  // The folder "share" does not exist yet and opening the log does not create it.
  Start({"--log", log});
  // The window stays open for the operator to put the log right.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind(problem, 0), 0u);
  EXPECT_TRUE(Has(Errors()[0], "; no job runs until it can be opened."));
  EXPECT_FALSE(shell_.closed);
  EXPECT_TRUE(controller_->Front().StreamsExist());

  Click(image);
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind(problem, 0), 0u);
  EXPECT_TRUE(Has(Errors()[0], "; nothing was sent."));
  EXPECT_EQ(shell_.label, "");

  // The same controller is used on: the next click tries the log again, with no restart. Its line
  // has chip 1, so the refused click was not counted.
  fs::create_directories(folder);
  Click(image);
  EXPECT_EQ(fake_.DeviceIniCalls(), 6);
  EXPECT_TRUE(Errors().empty());
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Has(lines[0], "\"chip\":1,"));
}

TEST_F(BenchOptionsTest, JobsRunOnTheAdapterNamedAndSendNothingWhenItIsNotAttached) {
  const std::string log = folder_.File("bench.log");
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  // A well-formed ID that is not attached: the command line accepts it and the job finds out.
  Start({"--adapter", "9-9.9", "--log", log}, VIRTUAL_ADAPTER_LINK);
  Click(image);
  // A reference into the current controller, which the second Start replaces. What is needed from
  // it later has to be copied before that, as id is.
  const varnel::JobReport& refused = controller_->Front().LastJob;
  ASSERT_FALSE(refused.attachedAdapterIds.empty());
  // Joins the reported IDs with ", " as the message does, so the test does not depend on which
  // adapters the library lists.
  std::string attached;
  for (const std::string& id : refused.attachedAdapterIds) {
    attached += (attached.empty() ? "" : ", ") + id;
  }
  EXPECT_EQ(refused.program, varnel::JobReport::ProgramResult::kNotRun);
  EXPECT_FALSE(refused.verify.ran);
  EXPECT_EQ(shell_.label, "No adapter found!");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"no adapter 9-9.9 attached (attached: " + attached +
                                                "; link library " + VIRTUAL_ADAPTER_LINK + ")"}));

  const std::string id = refused.attachedAdapterIds.front();
  Start({"--adapter", id, "--log", log}, VIRTUAL_ADAPTER_LINK);
  Click(image);
  EXPECT_EQ(shell_.label, "Verify Successfully!");
  EXPECT_EQ(controller_->Front().LastJob.adapterId, id);

  const std::vector<std::string> lines = LogLines(log);
  // Unlike an image of the wrong SHA-256, a missing adapter is logged, with exit status 3. The
  // second controller added its line to the same file and did not start it anew.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "\"adapter\":\"9-9.9\",\"outcome\":\"no-adapter\""));
  EXPECT_TRUE(Has(lines[0], "\"exit\":3,"));
  EXPECT_TRUE(Has(lines[1], "\"adapter\":\"" + id + "\",\"outcome\":\"success\""));
}

// The bench's sockets: a job runs only when exactly the adapters expected are attached; else
// nothing is sent and no line is logged (the virtual library lists one adapter, virtual-1).
TEST_F(BenchOptionsTest, JobsRunOnlyWhenTheExpectedAdaptersAreAttached) {
  const std::string log = folder_.File("bench.log");
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  struct Case {
    std::string expected;
    std::string library;
    std::string label;
    std::vector<std::string> errors;
  };
  // The expected adapters are given as a count ("1") or as a list of IDs ("virtual-1"), and each
  // form has its own message when they do not match.
  const Case cases[] = {
      {"1", VIRTUAL_ADAPTER_LINK, "Verify Successfully!", {}},
      {"virtual-1", VIRTUAL_ADAPTER_LINK, "Verify Successfully!", {}},
      {"2",
       VIRTUAL_ADAPTER_LINK,
       "",
       {"expected 2 adapters, 1 attached (1 adapter missing); attached: virtual-1; nothing was "
        "programmed."}},
      {"virtual-1,virtual-2",
       VIRTUAL_ADAPTER_LINK,
       "",
       {"not the adapters expected: missing virtual-2; nothing was programmed."}},
      // A library without adapter IDs cannot show the bench's adapters: no job runs.
      {"1",
       FAKE_LINK_RECORDING,
       "",
       {std::string("the link library ") + FAKE_LINK_RECORDING +
        " gives no adapter IDs: the expected adapters cannot be checked; nothing was "
        "programmed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + " " + c.library);
    Start({"--expect-adapters", c.expected, "--log", log}, c.library);
    Click(image);
    EXPECT_EQ(shell_.label, c.label);
    EXPECT_EQ(Errors(), c.errors);
    // The fake counts the calls of its own library, so the count says something only in the case
    // that uses it.
    if (c.library == FAKE_LINK_RECORDING) {
      EXPECT_EQ(fake_.DeviceIniCalls(), 0);
    }
  }
  // The two jobs that ran, no more.
  EXPECT_EQ(LogLines(log).size(), 2u);
}

// The last byte decides: "!" (0x21) and "," (0x2C) sort before "." (0x2E) and stay as they are,
// "/" (0x2F) and ":" (0x3A) sort after it and get a point. The bytes compare as unsigned: 0xA9 as
// a signed char would be negative and get none.
TEST(ErrorDisplayText, AppendsAPointAfterCharactersThatSortAfterIt) {
  struct Case {
    std::string message;
    std::string shown;
  };
  const Case cases[] = {
      {"Cannot open file /tmp/x.bin", "Cannot open file /tmp/x.bin."},
      {"Program fail!", "Program fail!"},
      {"Done.", "Done."},
      {"", ""},
      {"ends in a colon:", "ends in a colon:."},
      {"ends in a comma,", "ends in a comma,"},  // "," sorts before "."
      {"ends in a slash/", "ends in a slash/."},
      {"ends in \xC3\xA9", "ends in \xC3\xA9."},  // a byte above 0x7F
  };
  for (const Case& c : cases) {
    EXPECT_EQ(varnel::ErrorDisplayText(c.message), c.shown) << c.message;
  }
}

}  // namespace

// The store holds two numbers, 1000 and 1001. The first goes to a good chip, the second to one
// that fails its verify, and the third click finds none left.
TEST_F(BenchOptionsTest, EveryJobTakesTheNextSerialNumberShowsAndLogsIt) {
  const std::string store = folder_.File("line-3.serial");
  // The temporary stream is closed at the end of this statement, so the store is complete on disk
  // before Start names it.
  std::ofstream(store) << "address = 0x10\nsize = 4\nformat = le\nfirst = 1000\nlast = 1001\n";
  const std::string log = folder_.File("bench.log");
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  Start({"--serial", store, "--log", log});

  Click(image);
  EXPECT_EQ(shell_.label, "Verify Successfully!");
  EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "serial Serial number 1000"), 1);
  // A cell of the number that does not hold fails the chip, and its number is not given again.
  fake_.Reset();
  // The number takes four bytes from 0x10 to 0x13, so this spoils its second byte. 1001 is 0x3E9,
  // stored low byte first as E9 03 00 00, which makes 03 the byte that reads back wrong.
  fake_.CorruptReadBack(0x11);
  shell_.answers = {image};
  shell_.log.clear();
  controller_->BitBtn2Click();
  EXPECT_EQ(shell_.label, "Verify false! 1");
  EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "serial Serial number 1001"), 1);
  EXPECT_TRUE(Has(Errors().at(0), "0x000011"));

  const std::vector<std::string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "\"serial\":1000,"));
  EXPECT_TRUE(Has(lines[1], "\"serial\":1001,"));
  // The logged SHA-256 is that of the file as picked, without the serial number that the chip got
  // at 0x10.
  EXPECT_TRUE(Has(lines[0], std::string("\"sha256\":\"") + kImageSha256 + "\""));

  // The range is used up: an error box names the store, the title is cleared and nothing is sent.
  Click(image);
  EXPECT_EQ(fake_.DeviceIniCalls(), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Has(Errors()[0], "line-3.serial")) << Errors()[0];
  EXPECT_TRUE(Has(Errors()[0], "nothing was programmed")) << Errors()[0];
  // "serial " with nothing after it is the title being emptied, so the number of the last chip is
  // not left on show.
  EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "serial "), 1);
  EXPECT_EQ(LogLines(log).size(), 2u);
}
