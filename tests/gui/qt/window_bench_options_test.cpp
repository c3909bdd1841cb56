// The real window started with a bench's command line, on a virtual bus of two adapters: the job
// runs on the adapter named and its log line is varnel-cli's, told by the window.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <fstream>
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
  dialog->answers = {image};
  CapturingErrorDisplay& shown = *errors;
  TRCom window(std::make_unique<FrontEnd>(VIRTUAL_QUORLINK), std::move(dialog), std::move(errors),
               commandLine.options);
  // This program's run path holds the virtual library: its jobs leave the system's lock alone.
  window.Front().SystemAdapter.reset();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  for (const std::string& member :
       {std::string("\"tool\":\"varnel "), "\"image\":\"" + image + "\",\"format\":\"raw\"",
        std::string("\"size\":300,"), std::string("\"chip\":1,\"adapter\":\"virtual-2\""),
        std::string("\"outcome\":\"success\",\"detail\":\"\",\"program\":\"ok\""),
        std::string("\"verified\":true,\"mismatches\":0,"), std::string("\"exit\":0,")}) {
    EXPECT_NE(line.find(member), std::string::npos) << member << " in " << line;
  }
  EXPECT_EQ(line.back(), '}');
  bus.Configure({});
}

}  // namespace
}  // namespace varnel::testing
