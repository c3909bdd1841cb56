// varnel-cli.exe as a process: the link library it finds, and what it reports without an adapter.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "windows_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kNoAdapterExitStatus = 3;

// Runs the program to its end in `folder` as current directory and gives its exit status.
DWORD RunProgram(const fs::path& program, const fs::path& argument, const fs::path& folder) {
  std::string commandLine = "\"" + program.string() + "\" \"" + argument.string() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.string().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, folder.string().c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << " (error " << GetLastError() << ")";
    return ~DWORD{0};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = ~DWORD{0};
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

fs::path WriteImage(const fs::path& folder) {
  const fs::path file = folder / "image.bin";
  std::ofstream(file, std::ios::binary) << std::string(100, '\x5A');
  return file;
}

TEST(WindowsCli, WithTheRealDllAndNoAdapterReportsNoAdapter) {
  ScratchFolder folder;
  EXPECT_EQ(RunProgram(WindowsPath(VARNEL_CLI), WriteImage(folder.Path()), folder.Path()),
            kNoAdapterExitStatus);
  EXPECT_EQ(RunProgram(WindowsPath(VARNEL_CLI), "--list-adapters", folder.Path()),
            kNoAdapterExitStatus);
}

// The program's own folder is searched for Quorlink.dll; the current directory never is, so a
// library planted there is not loaded.
TEST(WindowsCli, LoadsQuorlinkDllFromItsOwnFolderButNeverFromTheCurrentDirectory) {
  for (const bool plantedInCurrentDirectory : {false, true}) {
    SCOPED_TRACE(plantedInCurrentDirectory ? "current directory" : "program folder");
    ScratchFolder programFolder;
    ScratchFolder currentFolder;
    const fs::path program = programFolder.Path() / "varnel-cli.exe";
    fs::copy_file(WindowsPath(VARNEL_CLI), program);
    const fs::path& libraryFolder =
        plantedInCurrentDirectory ? currentFolder.Path() : programFolder.Path();
    fs::copy_file(WindowsPath(FAKE_LINK_RECORDING), libraryFolder / "Quorlink.dll");

    const DWORD status =
        RunProgram(program, WriteImage(currentFolder.Path()), currentFolder.Path());
    if (plantedInCurrentDirectory) {
      EXPECT_EQ(status, kNoAdapterExitStatus) << "the planted library was loaded";
    } else {
      EXPECT_NE(status, kNoAdapterExitStatus) << "the library beside the program was not loaded";
    }
  }
}

}  // namespace
