// The real window started with a bench's command line, on a virtual bus of two adapters: the job
// runs on the adapter named and its log line is varnel-cli's, told by the window.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "gui/window_options.h"
#include "shared_virtual_bus.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace varnel::testing {
namespace {

// The bus names its adapters from 1 but indexes them from 0, so virtual-2 is Adapter(1). The image
// has to be on that chip and not on Adapter(0), where a job that ignored the option could have
// gone.
TEST(WindowBenchOptions, TheJobRunsOnTheAdapterNamedAndIsLogged) {
  sim::VirtualBusSetup twoAdapters;
  twoAdapters.adapters.resize(2);
  sim::VirtualBus& bus = sim::SharedVirtualBus();
  bus.Configure(twoAdapters);
  TempFolder folder;
  const std::vector<uint8_t> bytes = ImageBytes(300);
  const std::string image = folder.Write("fw.bin", bytes);
  const std::string log = folder.File("bench.log");
  const WindowCommandLine commandLine =
      ParseWindowCommandLine({"--adapter", "virtual-2", "--log", log});
  ASSERT_EQ(commandLine.action, WindowCommandLine::Action::kOpenWindow);

  auto dialog = std::make_unique<ScriptedOpenDialog>();
  auto errors = std::make_unique<CapturingErrorDisplay>();
  // One answer for one click: the scripted dialog pops an answer each time, and a second click
  // would find the queue empty.
  dialog->answers = {image};
  // Taken before the display is moved into the window: the move hands over the pointer, not the
  // object, so this reference is good while the window keeps it.
  CapturingErrorDisplay& shown = *errors;
  TRCom window(std::make_unique<FrontEnd>(VIRTUAL_QUORLINK), std::move(dialog), std::move(errors),
               commandLine.options);
  // This program's run path holds the virtual library: its jobs leave the system's lock alone.
  window.Front().SystemAdapter.reset();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The click returns only when the job is over, so the checks below need no wait.
  QTest::mouseClick(window.BitBtn2, Qt::LeftButton);

  EXPECT_EQ(window.ShowLabel->text().toStdString(), "Verify Successfully!");
  EXPECT_TRUE(shown.messages.empty());
  const auto onChip = [&](std::size_t adapter) {
    const auto memory = bus.Adapter(adapter).Memory().Bytes();
    return std::equal(bytes.begin(), bytes.end(), memory.begin());
  };
  EXPECT_FALSE(onChip(0));
  EXPECT_TRUE(onChip(1));

  std::ifstream file(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // One job writes one line; the assertion also guards lines[0] below.
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // Each fragment is looked for on its own, so whatever stands between them is left open; within a
  // fragment the order of the fields is fixed.
  for (const std::string& member :
       {std::string("\"tool\":\"varnel "), "\"image\":\"" + image + "\",\"format\":\"raw\"",
        std::string("\"size\":300,"), std::string("\"chip\":1,\"adapter\":\"virtual-2\""),
        std::string("\"outcome\":\"success\",\"detail\":\"\",\"program\":\"ok\""),
        std::string("\"verified\":true,\"mismatches\":0,"), std::string("\"exit\":0,")}) {
    EXPECT_NE(line.find(member), std::string::npos) << member << " in " << line;
  }
  EXPECT_EQ(line.back(), '}');
  // The bus is shared, so the default setup is put back for whichever test runs next.
  bus.Configure({});
}

TEST(WindowBenchOptions, AJobWithASerialStoreShowsLogsAndProgramsTheNumber) {
  sim::VirtualBus& bus = sim::SharedVirtualBus();
  bus.Configure({});
  TempFolder folder;
  const std::vector<uint8_t> bytes = ImageBytes(300);
  const std::string image = folder.Write("fw.bin", bytes);
  const std::string log = folder.File("bench.log");
  // The number takes 4 bytes at 0x10, low byte first. The store starts without records, so the
  // first job draws the first number, 1005.
  const std::string settings = "address = 0x10\nsize = 4\nformat = le\nfirst = 1005\nlast = 1100\n";
  const std::string store =
      folder.Write("line.serial", std::vector<uint8_t>(settings.begin(), settings.end()));
  const WindowCommandLine commandLine = ParseWindowCommandLine({"--serial", store, "--log", log});
  ASSERT_EQ(commandLine.action, WindowCommandLine::Action::kOpenWindow);

  auto dialog = std::make_unique<ScriptedOpenDialog>();
  auto errors = std::make_unique<CapturingErrorDisplay>();
  dialog->answers = {image};
  CapturingErrorDisplay& shown = *errors;
  TRCom window(std::make_unique<FrontEnd>(VIRTUAL_QUORLINK), std::move(dialog), std::move(errors),
               commandLine.options);
  window.Front().SystemAdapter.reset();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(window.BitBtn2, Qt::LeftButton);

  EXPECT_EQ(window.ShowLabel->text().toStdString(), "Verify Successfully!");
  EXPECT_TRUE(shown.messages.empty());
  EXPECT_EQ(window.windowTitle().toStdString(), "USB Varnel - Serial number 1005");
  // The chip holds the image with the number laid over it, little-endian at 0x10.
  std::vector<uint8_t> expected = bytes;
  // 1005 is 0x3ED: low byte 0xED, then 0x03, then two zero bytes to fill the size of 4.
  const uint8_t number[] = {0xED, 0x03, 0x00, 0x00};
  std::copy(std::begin(number), std::end(number), expected.begin() + 0x10);
  const auto memory = bus.Adapter(0).Memory().Bytes();
  // std::equal below is given no end for the chip's memory, so the memory must be at least as long
  // as the image.
  ASSERT_GE(memory.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), memory.begin()));

  std::ifstream logFile(log);
  std::string line;
  ASSERT_TRUE(std::getline(logFile, line));
  EXPECT_NE(line.find("\"serial\":1005,"), std::string::npos) << line;
  std::ifstream storeFile(store);
  const std::string records((std::istreambuf_iterator<char>(storeFile)),
                            std::istreambuf_iterator<char>());
  // A job that succeeds leaves two records for its number, reserved and passed. The newline and
  // the space pin each match to the start of a line and to the whole number, so 10050 would not
  // do.
  EXPECT_NE(records.find("\nreserved 1005 "), std::string::npos) << records;
  EXPECT_NE(records.find("\npassed 1005 "), std::string::npos) << records;
  bus.Configure({});
}

}  // namespace
}  // namespace varnel::testing
