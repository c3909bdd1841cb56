// varnel-cli.exe as a process, on the names it is given: file names the ANSI code page lacks,
// the spellings of --link and the library each one loads, and link libraries that misbehave.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/adapter_job_lock.h"
#include "temp_folder.h"
#include "wide_cli_run.h"
#include "windows_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kSuccess = 0;
constexpr DWORD kJobFailed = 1;
constexpr DWORD kNoAdapterOrNotLoadable = 3;
constexpr DWORD kAdapterBusy = 4;

const std::string kImage(100, '\x5A');
const std::string kLookAlikeImage(100, '\xA5');

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::wstring Quoted(const fs::path& path) {
  return L"\"" + path.wstring() + L"\"";
}

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

// Each name stands beside the file its ANSI form would turn into ("fwＡ" best-fits to "fwA"):
// the image, the log and the link library must be the named ones, never the look-alikes.
TEST(WindowsCliNames, ImageLogAndLinkAreTheNamedFilesNeverALookAlike) {
  struct Name {
    const char* what;
    std::wstring name;
    std::wstring lookAlike;
  };
  const Name names[] = {
      {"fullwidth letter", L"fw\xFF21", L"fwA"},
      {"letter outside the code page", L"fw\x0100", L"fwA"},
      {"CJK", L"\x56FA\x4EF6", L"fw"},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.what);
    TempFolder folder;
    const fs::path& at = folder.Path();
    WriteFile(at / (name.name + L".bin"), kImage);
    WriteFile(at / (name.lookAlike + L".bin"), kLookAlikeImage);
    fs::copy_file(WindowsPath(VIRTUAL_ADAPTER_LINK), at / (name.name + L".dll"));
    fs::copy_file(WindowsPath(REAL_LINK), at / (name.lookAlike + L".dll"));

    const WideCliRun run = RunWideCli(WindowsPath(VARNEL_CLI),
                                      L"--link " + Quoted(at / (name.name + L".dll")) + L" --log " +
                                          Quoted(at / (name.name + L".jsonl")) + L" " +
                                          Quoted(at / (name.name + L".bin")),
                                      at, L"memory-dump=" + (at / "memory.bin").wstring());

    EXPECT_EQ(run.status, kSuccess) << run.out << run.err;
    EXPECT_EQ(ReadWholeFile(at / "memory.bin").substr(0, kImage.size()), kImage)
        << "another image was programmed";
    const std::string logged = ReadWholeFile(at / (name.name + L".jsonl"));
    EXPECT_NE(logged.find(Utf8(name.name) + ".bin\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"outcome\":\"success\""), std::string::npos) << logged;
    EXPECT_FALSE(fs::exists(at / (name.lookAlike + L".jsonl")));
  }
}

// A name given on the command line that the system cannot hand over exactly (a lone surrogate)
// is refused; nothing is opened by an approximation of it.
TEST(WindowsCliNames, AnArgumentThatIsNotExactUtf16IsAUsageError) {
  TempFolder folder;
  WriteFile(folder.Path() / L"fw.bin", kImage);
  const WideCliRun run = RunWideCli(
      WindowsPath(VARNEL_CLI),
      L"--link " + Quoted(WindowsPath(VIRTUAL_ADAPTER_LINK)) + L" \"fw\xD800.bin\"", folder.Path());
  EXPECT_EQ(run.status, 2u) << run.out << run.err;
  EXPECT_NE(run.err.find("cannot be passed on exactly"), std::string::npos) << run.err;
}

// The program's folder holds the system's library (here the virtual adapter's, which programs
// the chip); the current folder and a folder below it hold the real library, which finds no
// adapter. A relative --link is relative to the current folder, a bare name lies in the
// program's folder, and the file loaded is the file whose identity decides the job lock.
TEST(WindowsCliNames, EachLinkSpellingLoadsOneFileAndTakesTheLockByThatFile) {
  TempFolder programFolder;
  TempFolder currentFolder;
  const fs::path program = programFolder.Path() / "varnel-cli.exe";
  fs::copy_file(WindowsPath(VARNEL_CLI), program);
  fs::copy_file(WindowsPath(VIRTUAL_ADAPTER_LINK), programFolder.Path() / "Quorlink.dll");
  fs::create_directories(currentFolder.Path() / "sub");
  fs::copy_file(WindowsPath(REAL_LINK), currentFolder.Path() / "Quorlink.dll");
  fs::copy_file(WindowsPath(REAL_LINK), currentFolder.Path() / "sub" / "Quorlink.dll");
  WriteFile(currentFolder.Path() / "image.bin", kImage);
  const std::wstring systemLibrary = (programFolder.Path() / "Quorlink.dll").wstring();

  const struct {
    std::wstring link;
    bool systemLibrary;
  } spellings[] = {
      {L".\\Quorlink.dll", false},
      {L"sub\\Quorlink.dll", false},
      {L"sub\\quorlink", false},
      {L"quorlink", true},
      {L"QUORLINK.DLL", true},
      {systemLibrary, true},
      {L"\\\\?\\" + systemLibrary, true},
  };
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(Utf8(spelling.link));
    const std::wstring arguments = L"--link \"" + spelling.link + L"\" image.bin";
    const WideCliRun free = RunWideCli(program, arguments, currentFolder.Path());
    EXPECT_EQ(free.status, spelling.systemLibrary ? kSuccess : kNoAdapterOrNotLoadable)
        << free.out << free.err;

    // Another job holds the system's adapter: only the system's library may not run.
    const varnel::AdapterJobLock firstAdapter;
    const varnel::AdapterJobLock virtualAdapter(
        varnel::AdapterLockLocation(varnel::AdapterJobLock::DefaultLocation(), "virtual-1"));
    ASSERT_EQ(firstAdapter.state(), varnel::AdapterJobLock::State::kHeld);
    const WideCliRun held = RunWideCli(program, arguments, currentFolder.Path());
    EXPECT_EQ(held.status, spelling.systemLibrary ? kAdapterBusy : kNoAdapterOrNotLoadable)
        << held.out << held.err;
  }
}

// Without Quorlink.dll beside the program, one in the system folder or on PATH is not taken.
TEST(WindowsCliNames, TheDefaultLibraryIsOnlyTheOneInTheProgramsFolder) {
  TempFolder programFolder;
  TempFolder pathFolder;
  const fs::path program = programFolder.Path() / "varnel-cli.exe";
  fs::copy_file(WindowsPath(VARNEL_CLI), program);
  WriteFile(programFolder.Path() / "image.bin", kImage);
  wchar_t system[MAX_PATH];
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(systemLength, 0u);

  for (const fs::path& planted : {fs::path(std::wstring(system, systemLength)) / "Quorlink.dll",
                                  pathFolder.Path() / "Quorlink.dll"}) {
    SCOPED_TRACE(planted.string());
    ASSERT_TRUE(fs::copy_file(WindowsPath(VIRTUAL_ADAPTER_LINK), planted));
    wchar_t path[32768];
    const DWORD pathLength = GetEnvironmentVariableW(L"PATH", path, 32768);
    SetEnvironmentVariableW(
        L"PATH", (pathFolder.Path().wstring() + L";" + std::wstring(path, pathLength)).c_str());
    const WideCliRun run = RunWideCli(program, L"image.bin", programFolder.Path());
    SetEnvironmentVariableW(L"PATH", std::wstring(path, pathLength).c_str());
    fs::remove(planted);
    EXPECT_EQ(run.status, kNoAdapterOrNotLoadable) << run.out << run.err;
    EXPECT_NE(run.err.find("Quorlink.dll"), std::string::npos) << run.err;
  }
}

// The log named as the image, by another spelling, or the two swapped: refused before anything
// is sent, and neither file changes.
TEST(WindowsCliNames, TheLogIsNeverTheImageNorAFileThatIsNotALog) {
  TempFolder folder;
  std::string firmware(4096, '\0');
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<char>(i * 7);
  WriteFile(folder.Path() / "fw.bin", firmware);
  const std::string logLine = "{\"outcome\":\"success\"}\n";
  WriteFile(folder.Path() / "bench.log", logLine);
  const struct {
    std::wstring arguments;
    const char* refusal;
  } cases[] = {
      {L"--log fw.bin fw.bin", "it is the image file"},
      {L"--log .\\FW.BIN fw.bin", "it is the image file"},
      {L"--log fw.bin bench.log", "it is not a JSON Lines log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments));
    const WideCliRun run = RunWideCli(
        WindowsPath(VARNEL_CLI),
        L"--link " + Quoted(WindowsPath(VIRTUAL_ADAPTER_LINK)) + L" " + c.arguments, folder.Path());
    EXPECT_EQ(run.status, 2u) << run.out << run.err;
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(folder.Path() / "fw.bin"), firmware);
    EXPECT_EQ(ReadWholeFile(folder.Path() / "bench.log"), logLine);
  }
}

// A library that faults inside an export ends the program with a line that names it and the
// status of a job that ended early, never with the system's crash box waiting for a click.
TEST(WindowsCliNames, ALibraryThatFaultsEndsTheJobWithALineNotABox) {
  TempFolder folder;
  WriteFile(folder.Path() / "image.bin", kImage);
  const fs::path library = WindowsPath(FAULTING_LINK);
  const WideCliRun run =
      RunWideCli(WindowsPath(VARNEL_CLI),
                 L"--log bench.jsonl --link " + Quoted(library) + L" image.bin", folder.Path());
  EXPECT_EQ(run.status, kJobFailed) << run.out << run.err;
  EXPECT_NE(run.err.find("Job ended early!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(library.filename().string()), std::string::npos) << run.err;
  // The job's line is still written, with the fault as its reason.
  const std::string log = ReadWholeFile(folder.Path() / "bench.jsonl");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("\"outcome\":\"ended-early\""), std::string::npos) << log;
  EXPECT_NE(log.find("access violation"), std::string::npos) << log;
}

// A gang never calls into a library that names no adapters: such a one (here hanging in
// DeviceIni) is refused at once.
TEST(WindowsCliNames, AGangRefusesALibraryWithoutAdapterNamesWithoutCallingIt) {
  TempFolder folder;
  WriteFile(folder.Path() / "image.bin", kImage);
  const WideCliRun run = RunWideCli(
      WindowsPath(VARNEL_CLI),
      L"--gang --link " + Quoted(WindowsPath(HANGING_LINK)) + L" image.bin", folder.Path());
  EXPECT_EQ(run.status, kNoAdapterOrNotLoadable) << run.out << run.err;
  EXPECT_NE(run.err.find("gives no adapter IDs"), std::string::npos) << run.err;
}

}  // namespace
