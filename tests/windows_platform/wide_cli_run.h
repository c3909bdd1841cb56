#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

// varnel-cli.exe (or a copy of it) run to its end with a command line in UTF-16, as Explorer or
// a shell hands over a name the ANSI code page lacks.
inline constexpr DWORD kHungStatus = 0xDEAD;

struct WideCliRun {
  DWORD status = ~DWORD{0};
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `arguments` is the command line's tail, quoted as it must be; standard input is the null
// device, the output goes to files in `folder`, which is the current folder too.
inline WideCliRun RunWideCli(const std::filesystem::path& program, const std::wstring& arguments,
                             const std::filesystem::path& folder,
                             const std::wstring& virtualAdapter = L"") {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const wchar_t* name, DWORD access, DWORD disposition) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0,
                       nullptr);
  };
  const std::filesystem::path outFile = folder / "cli-out.txt";
  const std::filesystem::path errFile = folder / "cli-err.txt";
  const HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = open(outFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = open(errFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
  SetEnvironmentVariableW(L"VARNEL_VIRTUAL_ADAPTER",
                          virtualAdapter.empty() ? nullptr : virtualAdapter.c_str());
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, folder.c_str(), &startup, &process);
  SetEnvironmentVariableW(L"VARNEL_VIRTUAL_ADAPTER", nullptr);
  WideCliRun run;
  if (started) {
    // A program that hangs is ended: its status then reads as neither success nor failure.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, kHungStatus);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {in, out, err}) CloseHandle(handle);
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}
