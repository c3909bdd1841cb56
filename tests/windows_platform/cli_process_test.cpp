// varnel-cli.exe as a process: the link library it finds, what it reports without an adapter,
// where the link library's messages go, and image files named outside ASCII.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"
#include "windows_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kNoAdapterExitStatus = 3;
constexpr DWORD kStoppedBySigterm = 128 + 15;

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

// varnel-cli.exe started with `arguments` (a command line tail, quoted as it must be) in
// `folder`, `input` on its standard input and the virtual adapter set up by `virtualAdapter`;
// its output goes to files in `folder`.
class CliProcess {
 public:
  CliProcess(const std::string& arguments, const fs::path& folder, const std::string& input,
             const std::string& virtualAdapter)
      : folder_(folder) {
    std::ofstream(folder / "stdin.txt", std::ios::binary) << input;
    in_ = InheritableFile(folder / "stdin.txt", GENERIC_READ, OPEN_EXISTING);
    out_ = InheritableFile(folder / "stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
    err_ = InheritableFile(folder / "stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_;
    startup.hStdOutput = out_;
    startup.hStdError = err_;
    const std::string program = WindowsPath(VARNEL_CLI).string();
    std::string commandLine = "\"" + program + "\" " + arguments;
    SetEnvironmentVariableA("VARNEL_VIRTUAL_ADAPTER", virtualAdapter.c_str());
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.string().c_str(), &startup, &process_)) {
      ADD_FAILURE() << "cannot start " << program << " (error " << GetLastError() << ")";
    }
    SetEnvironmentVariableA("VARNEL_VIRTUAL_ADAPTER", nullptr);
  }
  ~CliProcess() {
    if (process_.hProcess != nullptr) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    for (HANDLE handle : {in_, out_, err_}) CloseHandle(handle);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  HANDLE Process() const { return process_.hProcess; }
  std::string Out() const { return ReadAll(folder_ / "stdout.txt"); }

  CliRun Finish() {
    CliRun run;
    if (process_.hProcess != nullptr) {
      WaitForSingleObject(process_.hProcess, INFINITE);
      GetExitCodeProcess(process_.hProcess, &run.status);
    }
    run.out = Out();
    run.err = ReadAll(folder_ / "stderr.txt");
    return run;
  }

 private:
  fs::path folder_;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE err_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
};

CliRun RunCli(const std::string& arguments, const fs::path& folder, const std::string& input,
              const std::string& virtualAdapter) {
  return CliProcess(arguments, folder, input, virtualAdapter).Finish();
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
  TempFolder folder;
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
    TempFolder programFolder;
    TempFolder currentFolder;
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
  TempFolder folder;
  const CliRun run = RunCli(VirtualAdapterLink() + "\"" + WriteImage(folder.Path()).string() + "\"",
                            folder.Path(), "", "drop-after=20");
  EXPECT_EQ(run.status, 1u) << run.out << run.err;
  EXPECT_NE(run.err.find("Write device failed.\r\n"), std::string::npos) << run.err;
}

// "fw€.bin" under code page 1252: the series goes on to chip 2 (the watch finds the very file
// the loader read), and the log names it in UTF-8.
TEST(WindowsCli, AnImageNamedOutsideAsciiRunsASeriesAndIsLoggedInUtf8) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  TempFolder folder;
  const std::string image = folder.Path().string() + "\\fw\x80.bin";
  // Created by its narrow name, as the command line will hand it over.
  const HANDLE file =
      CreateFileA(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, std::string(100, '\x5A').data(), 100, &written, nullptr);
  CloseHandle(file);
  const std::string log = folder.Path().string() + "\\log.jsonl";
  const CliRun run =
      RunCli(VirtualAdapterLink() + "--series --log \"" + log + "\" \"" + image + "\"",
             folder.Path(), "\nq\n", "");
  EXPECT_EQ(run.status, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("chip 2: passed"), std::string::npos) << run.out << run.err;
  const std::string logged = ReadAll(folder.Path() / "log.jsonl");
  EXPECT_NE(logged.find("fw\xE2\x82\xAC.bin\""), std::string::npos) << logged;
  EXPECT_EQ(logged.find("\\ufffd"), std::string::npos) << logged;
}

// Ctrl-C while the series waits for the operator's next answer on a pipe (a bench script feeding
// the answers): the series ends at once with the chips really done; no chip that never started
// is counted or logged.
TEST(WindowsCli, CtrlCAtTheSeriesPromptOnAPipeEndsTheSeriesAtOnce) {
  TempFolder folder;
  const fs::path image = WriteImage(folder.Path());
  const fs::path log = folder.Path() / "log.jsonl";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  const HANDLE out = InheritableFile(folder.Path() / "stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = InheritableFile(folder.Path() / "stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const std::string program = WindowsPath(VARNEL_CLI).string();
  std::string commandLine = "\"" + program + "\" " + VirtualAdapterLink() + "--series --log \"" +
                            log.string() + "\" \"" + image.string() + "\"";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, folder.Path().string().c_str(), &startup, &process));
  CloseHandle(readEnd);
  for (int i = 0;
       i < 600 && ReadAll(folder.Path() / "stdout.txt").find("chip 1: passed") == std::string::npos;
       ++i) {
    Sleep(50);
  }
  Sleep(200);  // at the prompt for chip 2

  const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
  ASSERT_NE(ctrlRoutine, nullptr);
  const HANDLE handler = CreateRemoteThread(process.hProcess, nullptr, 0, ctrlRoutine,
                                            reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
  ASSERT_NE(handler, nullptr) << "error " << GetLastError();
  CloseHandle(handler);
  // The pipe's writer stays: the series must not wait for its next line.
  const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(writeEnd);
  for (HANDLE handle : {out, err}) CloseHandle(handle);

  const std::string said = ReadAll(folder.Path() / "stdout.txt");
  EXPECT_TRUE(ended) << "the series waited for the pipe";
  EXPECT_EQ(status, 130u) << said;
  EXPECT_NE(said.find("1 passed, 0 failed"), std::string::npos) << said;
  EXPECT_EQ(said.find("1 failed"), std::string::npos) << said;
  const std::string logged = ReadAll(log);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  EXPECT_EQ(logged.find("not-run"), std::string::npos) << logged;
}

// Closing the console window, logoff and shutdown end a console program once its control
// handler returns. The system's way of telling the program (a thread at kernel32's CtrlRoutine)
// is played here, and the process is ended as the system would once that thread is done: the
// job must have stopped and written its log line by then.
TEST(WindowsCli, ClosingTheConsoleLetsTheJobWriteItsLogLineFirst) {
  TempFolder folder;
  const fs::path image = folder.Path() / "image.bin";
  std::ofstream(image, std::ios::binary) << std::string(64 * 1024, '\x5A');
  const fs::path log = folder.Path() / "log.jsonl";
  CliProcess cli(VirtualAdapterLink() + "--log \"" + log.string() + "\" \"" + image.string() + "\"",
                 folder.Path(), "", "delay-us=2000");
  for (int i = 0; i < 600 && cli.Out().find("Program...") == std::string::npos; ++i) Sleep(50);
  ASSERT_NE(cli.Out().find("Program..."), std::string::npos) << "the job never started";

  const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
  ASSERT_NE(ctrlRoutine, nullptr);
  const HANDLE handler = CreateRemoteThread(cli.Process(), nullptr, 0, ctrlRoutine,
                                            reinterpret_cast<void*>(CTRL_CLOSE_EVENT), 0, nullptr);
  ASSERT_NE(handler, nullptr) << "error " << GetLastError();
  WaitForSingleObject(handler, INFINITE);
  // A thread that the program's exit ended carries the program's exit status; one whose
  // handlers returned carries CtrlRoutine's own result, and then the system ends the process.
  DWORD handlerEnd = 0;
  GetExitCodeThread(handler, &handlerEnd);
  CloseHandle(handler);
  if (handlerEnd != kStoppedBySigterm) TerminateProcess(cli.Process(), STATUS_CONTROL_C_EXIT);

  const CliRun run = cli.Finish();
  EXPECT_EQ(run.status, kStoppedBySigterm) << run.out << run.err;
  const std::string logged = ReadAll(log);
  EXPECT_NE(logged.find("\"outcome\":\"interrupted\",\"signal\":\"SIGTERM\""), std::string::npos)
      << logged;
}

}  // namespace
