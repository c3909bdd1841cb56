// varnel-cli.exe as a process: the link library it finds, what it reports without an adapter,
// where the link library's messages go, and image files named outside ASCII.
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

// What a run of the program left: its exit status and its two output streams.
struct CliRun {
  DWORD status = ~DWORD{0};
  std::string out;
  std::string err;
};

HANDLE InheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, 0, nullptr);
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs varnel-cli.exe with `arguments` (a command line tail, quoted as it must be) in `folder`,
// `input` on its standard input and the virtual adapter set up by `virtualAdapter`.
CliRun RunCli(const std::string& arguments, const fs::path& folder, const std::string& input,
           const std::string& virtualAdapter) {
  std::ofstream(folder / "stdin.txt", std::ios::binary) << input;
  const HANDLE in = InheritableFile(folder / "stdin.txt", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = InheritableFile(folder / "stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = InheritableFile(folder / "stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::string program = WindowsPath(VARNEL_CLI).string();
  std::string commandLine = "\"" + program + "\" " + arguments;
  SetEnvironmentVariableA("VARNEL_VIRTUAL_ADAPTER", virtualAdapter.c_str());
  CliRun run;
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.string().c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << program << " (error " << GetLastError() << ")";
  }
  SetEnvironmentVariableA("VARNEL_VIRTUAL_ADAPTER", nullptr);
  for (HANDLE handle : {in, out, err}) CloseHandle(handle);
  run.out = ReadAll(folder / "stdout.txt");
  run.err = ReadAll(folder / "stderr.txt");
  return run;
}

std::string VirtualAdapterLink() {
  return "--link \"" + WindowsPath(VIRTUAL_ADAPTER_LINK).string() + "\" ";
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

// A console program has nobody to click a box away: the link library's messages are lines on
// standard error there, as on Linux.
TEST(WindowsCli, TheLinkLibrarySpeaksOnStandardErrorNotInABox) {
  ScratchFolder folder;
  const CliRun run = RunCli(VirtualAdapterLink() + "\"" + WriteImage(folder.Path()).string() + "\"",
                         folder.Path(), "", "drop-after=20");
  EXPECT_EQ(run.status, 1u) << run.out << run.err;
  EXPECT_NE(run.err.find("Write device failed.\r\n"), std::string::npos) << run.err;
}

// "fw€.bin" under code page 1252: the series goes on to chip 2 (the watch finds the very file
// the loader read), and the log names it in UTF-8.
TEST(WindowsCli, AnImageNamedOutsideAsciiRunsASeriesAndIsLoggedInUtf8) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  ScratchFolder folder;
  const std::string image = folder.Path().string() + "\\fw\x80.bin";
  // Created by its narrow name, as the command line will hand it over.
  const HANDLE file =
      CreateFileA(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, std::string(100, '\x5A').data(), 100, &written, nullptr);
  CloseHandle(file);
  const std::string log = folder.Path().string() + "\\log.jsonl";
  const CliRun run = RunCli(VirtualAdapterLink() + "--series --log \"" + log + "\" \"" + image + "\"",
                         folder.Path(), "\nq\n", "");
  EXPECT_EQ(run.status, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("chip 2: passed"), std::string::npos) << run.out << run.err;
  const std::string logged = ReadAll(folder.Path() / "log.jsonl");
  EXPECT_NE(logged.find("fw\xE2\x82\xAC.bin\""), std::string::npos) << logged;
  EXPECT_EQ(logged.find("\\ufffd"), std::string::npos) << logged;
}

}  // namespace
