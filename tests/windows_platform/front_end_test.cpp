// The front end's Windows binding (LoadLibraryA, GetProcAddress, FreeLibrary) against the fake
// link libraries built as DLLs, and one whole job through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_link_module.h"
#include "job/front_end.h"
#include "job/job.h"
#include "job/link_binding.h"
#include "recording_view.h"
#include "temp_folder.h"
#include "windows_paths.h"

namespace {

using varnel::FrontEnd;

// The DLL carries its own copy of the C++ runtime: its exceptions must still unwind into the
// program, be swallowed by LinkWrite/LinkRead and pass through OpenLink with their type.
TEST(WindowsLinkErrors, ExceptionsCrossTheDllBoundary) {
  FakeLinkModule fake(FAKE_LINK_RECORDING);
  FrontEnd frontEnd(FAKE_LINK_RECORDING);
  uint8_t packet[64] = {};

  fake.ScriptDeviceIni("1x");
  fake.ScriptWrites("x");
  fake.ScriptReads("x");
  ASSERT_TRUE(varnel::OpenLink(frontEnd));
  EXPECT_FALSE(varnel::LinkWrite(frontEnd, packet, 64));
  EXPECT_FALSE(frontEnd.AbortFlag);
  EXPECT_FALSE(varnel::LinkRead(frontEnd, packet, 64));
  EXPECT_TRUE(frontEnd.AbortFlag);
  varnel::ReleaseLink(frontEnd);

  EXPECT_THROW(varnel::OpenLink(frontEnd), std::runtime_error);
}

TEST(WindowsJob, ProgramsAndVerifiesThroughTheDll) {
  TempFolder folder;
  std::vector<char> image(100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
  const std::string imageFile = (folder.Path() / "image.bin").string();
  std::ofstream(imageFile, std::ios::binary).write(image.data(), std::ssize(image));

  FakeLinkModule fake(FAKE_LINK_RECORDING);
  FrontEnd frontEnd(FAKE_LINK_RECORDING);
  frontEnd.CreateStreams();
  RecordingView view;
  varnel::LoadAndRunJob(frontEnd, view, imageFile);

  const auto shown = [&view](const std::string& text) {
    return std::find(view.labels.begin(), view.labels.end(), text) != view.labels.end();
  };
  EXPECT_TRUE(shown("Program OK!"));
  EXPECT_TRUE(shown("Verify Successfully!"));
  EXPECT_EQ(fake.DeviceIniCalls(), 6);
  // Lead-in, three preparation packets, program header, two image packets, read command, finish.
  EXPECT_EQ(fake.WriteCalls(), 9);
  EXPECT_EQ(fake.ReadCalls(), 2);
  frontEnd.DestroyStreams();
}

// Whether a job drives the system's adapter goes by the identity of the link library file: the
// system's Quorlink.dll is the one beside this program, by any spelling of its name.
TEST(WindowsLinkLibraryIdentity, TheSystemsLibraryByAnyNameDrivesTheSystemsAdapter) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::filesystem::path folder =
      std::filesystem::path(std::string(program, length)).parent_path();
  ASSERT_TRUE(std::filesystem::exists(folder / "Quorlink.dll"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const struct {
    std::string file;
    bool system;
  } cases[] = {
      {"Quorlink.dll", true},
      {"quorlink.DLL", true},
      {".\\Quorlink.dll", true},
      {".\\QUORLINK.dll", true},
      {(folder / "QUORLINK.DLL").string(), true},
      {(folder / "." / "Quorlink.dll").string(), true},
      {WindowsPath(FAKE_LINK_RECORDING).string(), false},
      {(folder / "Missing.dll").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(FrontEnd(c.file).SystemAdapter.has_value(), c.system);
  }
  std::filesystem::current_path(before);
}

}  // namespace
