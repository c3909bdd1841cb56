/*
 * Clicks the program button of a window on the recording fake link library and checks what the
 * window does around a job: when the button is usable, what the open dialog is preset with, when a
 * close takes effect and how a gauge error surfaces. A click returns only after its job, so the
 * tests look into a running job through a zero-interval timer that fires while the job pumps
 * events. The timer's lambda notes what it sees in local variables, which are checked after the
 * click. The dialog's answers must be queued before a click, since each showing takes one from the
 * front.
 */
#include <gtest/gtest.h>
#include <QTimer>
#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "varnel_error.h"
#include "window_fixture.h"

namespace varnel::testing {
namespace {

// Calls the probe on every pass of the event loop, so from inside the job's message pump.
class PumpProbe {
 public:
  explicit PumpProbe(std::function<void()> probe) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(probe));
    timer_.start(0);
  }

 private:
  // Destroying the probe stops the timer, so nothing is sampled after the block around the click.
  QTimer timer_;
};

TEST_F(WindowTest, ButtonIsDisabledForTheWholeJobAndEnabledHoweverItEnds) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  const std::string missing = folder_.File("missing.bin");
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    std::string lastFileName;
    int deviceIniCalls;
    std::vector<std::string> errors;
    std::string label;
  };
  // The cases share one window, so their order counts: the fourth expects the third's missing.bin
  // as last file, because a cancel leaves that name alone. A finished job makes six DeviceIni
  // calls here; a cancel or a file that cannot be opened makes none.
  const Case cases[] = {
      {"cancelled", std::nullopt, "", 0, {}, ""},
      {"finished", image, image, 6, {}, "Verify Successfully!"},
      // Once the file is confirmed, the previous job's result is gone, also when it cannot be
      // opened.
      {"error", missing, missing, 0, {"Cannot open file " + missing + "."}, ""},
      {"cancelled after a job", std::nullopt, missing, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Reset();
    errors_->messages.clear();
    dialog_->answers = {c.answer};
    std::vector<bool> enabled_in_pump;
    std::optional<bool> enabled_at_error;
    errors_->onShow = [&] { enabled_at_error = window_->BitBtn2->isEnabled(); };
    {
      PumpProbe probe([&] { enabled_in_pump.push_back(window_->BitBtn2->isEnabled()); });
      ClickProgram();
    }
    EXPECT_TRUE(window_->BitBtn2->isEnabled());
    EXPECT_EQ(window_->LastFileName(), c.lastFileName);
    EXPECT_EQ(fake_.DeviceIniCalls(), c.deviceIniCalls);
    EXPECT_EQ(errors_->messages, c.errors);
    // The error reaches the display once the button is usable again.
    EXPECT_EQ(enabled_at_error, c.errors.empty() ? std::nullopt : std::optional<bool>(true));
    EXPECT_EQ(window_->ShowLabel->text().toStdString(), c.label);
    if (c.deviceIniCalls > 0) {
      // Without a sample the count of zero below would prove nothing.
      EXPECT_FALSE(enabled_in_pump.empty());
      EXPECT_EQ(std::count(enabled_in_pump.begin(), enabled_in_pump.end(), true), 0);
    }
  }
  // The finished job reported through this window's gauge, which the next confirmed file emptied.
  EXPECT_EQ(window_->CG->Model().MaxValue(), 100);
  EXPECT_EQ(window_->CG->Model().PercentDone(), 0);
}

TEST_F(WindowTest, DialogIsPresetWithTheLastFileOnEveryClick) {
  const std::string image = folder_.Write("sub/first.bin", ImageBytes(8));
  dialog_->answers = {image, std::nullopt, std::nullopt};
  ClickProgram();
  ClickProgram();
  ClickProgram();
  ASSERT_EQ(dialog_->presets.size(), 3u);

  const OpenDialogPreset& first = dialog_->presets[0];
  EXPECT_EQ(first.fileName, "");
  EXPECT_EQ(first.initialFolder, "");
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[0].description, "Bin File(*.bin)");
  EXPECT_EQ(first.filters[0].pattern, "*.bin");
  EXPECT_EQ(first.filters[1].description, "All Files(*.*)");
  EXPECT_EQ(first.filters[1].pattern, "*.*");
  EXPECT_EQ(first.selectedFilter, 0);

  // A cancel keeps the last file: the third click is preset like the second.
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialog_->presets[i].fileName, image);
    // The folder comes from the last file's path: sub/first.bin gives sub.
    EXPECT_EQ(dialog_->presets[i].initialFolder, folder_.File("sub"));
    EXPECT_EQ(dialog_->presets[i].filters.size(), 2u);
    EXPECT_EQ(dialog_->presets[i].selectedFilter, 0);
  }
}

TEST_F(WindowTest, CloseDuringAJobWaitsUntilTheJobHasReturned) {
  const std::string image = folder_.Write("x.bin", ImageBytes(1000));
  dialog_->answers = {image};
  bool close_requested = false;
  std::vector<bool> streams_in_pump;
  {
    PumpProbe probe([&] {
      if (!close_requested) {
        close_requested = true;
        window_->close();
      }
      // The first sample is taken right after close() in the same pass, so it already shows that
      // the request left the window visible and its streams alive.
      streams_in_pump.push_back(window_->Front().StreamsExist() && window_->isVisible());
    });
    ClickProgram();
  }
  // Had the probe never run, the list would be empty and the next check would pass without a close
  // having been asked for.
  ASSERT_TRUE(close_requested);
  EXPECT_EQ(std::count(streams_in_pump.begin(), streams_in_pump.end(), false), 0);
  // The whole job ran on live streams, then the window closed and freed them.
  EXPECT_EQ(fake_.DeviceIniCalls(), 6);
  EXPECT_EQ(window_->ShowLabel->text().toStdString(), "Verify Successfully!");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Front().StreamsExist());
}

// With no click running there is nothing to wait for, so the streams are gone by the time close()
// returns.
TEST_F(WindowTest, CloseWithoutAJobFreesTheStreamsAtOnce) {
  EXPECT_TRUE(window_->Front().StreamsExist());
  EXPECT_EQ(window_->Front().JobWordCount, 0);
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Front().StreamsExist());
}

// The gauge's refusal has to come out of the window's own call as a VarnelError, and the refused
// -1 must not replace the maximum of 100.
TEST_F(WindowTest, GaugeErrorsReachTheJob) {
  try {
    window_->SetGaugeMaxValue(-1);
    FAIL() << "a negative maximum was taken";
  } catch (const VarnelError& error) {
    EXPECT_STREQ(error.what(), "Value must be between 1 and 2147483647");
  }
  EXPECT_EQ(window_->CG->Model().MaxValue(), 100);
}

}  // namespace
}  // namespace varnel::testing
