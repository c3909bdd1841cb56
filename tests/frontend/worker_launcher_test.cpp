#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gang/gang_set.h"
#include "gang/gang_worker_command.h"
#include "image/sha256.h"
#include "os/worker_process.h"
#include "report/loaded_image.h"

#ifdef _WIN32
#include "windows_paths.h"
#endif

// The window starts varnel-cli beside it as its gang's workers: found in the starter's own folder
// only, and stopped when the starter asks, whether or not it has a console.
namespace {

namespace fs = std::filesystem;

fs::path BuildPath(const std::string& path) {
#ifdef _WIN32
  return WindowsPath(path);
#else
  return fs::path(path);
#endif
}

// The test program sits in the build's program folder, beside varnel-cli.
const fs::path kCli = BuildPath(VARNEL_CLI);

std::string AllOutput(varnel::process::WorkerProcess& worker) {
  std::string output;
  for (bool ended = false; !ended;) {
    varnel::process::WorkerProcess::AwaitOutput({&worker}, std::chrono::milliseconds(100));
    output += worker.TakeOutput(ended);
  }
  return output;
}

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

TEST(SiblingProgramLauncher, StartsTheProgramBesideThisOne) {
  const auto launcher = varnel::process::SiblingProgramLauncher("varnel-cli");
  std::string error;
  const auto worker = varnel::process::WorkerProcess::Start({"--version"}, error, *launcher);
  ASSERT_NE(worker, nullptr) << error;
  EXPECT_NE(AllOutput(*worker).find("varnel-cli"), std::string::npos);
  EXPECT_EQ(worker->Wait(), 0);
}

// A program of that name in the current folder or on the search path is never started instead:
// anybody may have put it there.
TEST(SiblingProgramLauncher, RefusesWhenTheProgramIsNotBesideThisOne) {
  const fs::path planted = fs::temp_directory_path() / "varnel-planted-worker";
  fs::create_directories(planted);
  const fs::path plantedProgram = planted / ("planted-worker" + kCli.extension().string());
  fs::copy_file(kCli, plantedProgram, fs::copy_options::overwrite_existing);
  const fs::path before = fs::current_path();
  fs::current_path(planted);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
#ifdef _WIN32
  SetEnvironment("PATH", planted.string() + ";" + oldPath);
#else
  SetEnvironment("PATH", planted.string() + ":" + oldPath);
#endif

  const auto launcher = varnel::process::SiblingProgramLauncher("planted-worker");
  std::string error;
  const auto worker = varnel::process::WorkerProcess::Start({"--version"}, error, *launcher);
  EXPECT_EQ(worker, nullptr);
  // The error names the program where it was looked for, beside this one.
  const std::string expectedPath =
      (kCli.parent_path() / ("planted-worker" + kCli.extension().string())).string();
  EXPECT_NE(error.find(expectedPath), std::string::npos) << error;

  SetEnvironment("PATH", oldPath);
  fs::current_path(before);
  fs::remove_all(planted);
}

// A set whose stop is asked for while the chips are being programmed (the window closed, as a
// Ctrl-C does it for the console): every worker stops its job and sends its own line, which the
// gang logs.
TEST(SiblingProgramLauncher, WorkersAskedToStopEndTheirJobsAndSendTheirLines) {
  const fs::path work = fs::temp_directory_path() / "varnel-sibling-stop";
  fs::create_directories(work);
  const fs::path imageFile = work / "image.bin";
  std::vector<uint8_t> bytes(8192);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  std::ofstream(imageFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // What the workers check the file against, as the gang that loaded it would.
  varnel::LoadedImage image;
  image.sha256 = varnel::Sha256Hex(bytes);
  SetEnvironment("VARNEL_VIRTUAL_ADAPTER", "adapters=2,delay-us=2000");
  const auto launcher = varnel::process::SiblingProgramLauncher("varnel-cli");

  struct StopOnProgram : varnel::gang::GangRows {
    void Show(size_t, const std::string& step, int) override {
      programming |= step == "Program...";
    }
    void ShowEnd(size_t, const varnel::gang::GangChipResult&) override { ++ends; }
    void Refresh() override {}
    void Close() override {}
    bool programming = false;
    int ends = 0;
  } rows;
  varnel::gang::GangSetup setup;
  setup.adapterIds = {"virtual-1", "virtual-2"};
  setup.jobArguments = varnel::gang::GangJobArguments(BuildPath(VIRTUAL_QUORLINK).string(), image,
                                                      imageFile.string());
  setup.logFacts.image = &image;
  setup.launcher = launcher.get();
  setup.lookInterval = std::chrono::milliseconds(15);
  setup.pendingStop = [&rows] { return rows.programming ? SIGTERM : 0; };
  const varnel::gang::GangSetResult result = varnel::gang::RunGangSet(setup, 1, rows);

  EXPECT_EQ(result.stopSignal, SIGTERM);
  EXPECT_EQ(rows.ends, 2);
  for (const varnel::gang::GangChipResult& chip : result.chips) {
    SCOPED_TRACE(chip.adapterId);
    EXPECT_EQ(chip.outcomeName, "interrupted");
    EXPECT_TRUE(chip.logged);
    EXPECT_TRUE(chip.notes.empty()) << chip.notes.front();
  }
  SetEnvironment("VARNEL_VIRTUAL_ADAPTER", "");
  fs::remove_all(work);
}

}  // namespace
