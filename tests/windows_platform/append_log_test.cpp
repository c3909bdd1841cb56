// The log writer's Windows side: appends from two writers at once stay whole lines, and a line
// left cut by another writer is never continued.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "os/append_log.h"
#include "report/json_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 100;

struct Writer {
  fs::path file;
  int number = 0;
};

void WriteLines(const Writer& writer) {
  std::string error;
  auto log = varnel::AppendLog::Open(writer.file.string(), error);
  ASSERT_NE(log, nullptr) << error;
  for (int i = 0; i < kLines; ++i) {
    const std::string line =
        varnel::JsonLine()
            .Add("writer", writer.number)
            .Add("line", i)
            .Add("filler", std::string(9000, static_cast<char>('a' + writer.number)))
            .Text();
    ASSERT_TRUE(log->AppendLine(line, error)) << error;
  }
}

// The Windows builds use the win32 thread model, which has no std::thread.
DWORD CALLBACK WriterThread(void* writer) {
  WriteLines(*static_cast<const Writer*>(writer));
  return 0;
}

TEST(AppendLogWindows, TwoWritersNeverInterleaveInsideALine) {
  const fs::path file = fs::temp_directory_path() / "varnel-append-log-test.log";
  fs::remove(file);
  Writer writers[2] = {{file, 0}, {file, 1}};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, WriterThread, &writers[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);

  std::ifstream in(file, std::ios::binary);
  std::map<int, int> nextLine;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    ASSERT_GT(line.size(), 30u);
    const int number = line[10] - '0';  // {"writer":N,"line":
    const std::string expected =
        varnel::JsonLine()
            .Add("writer", number)
            .Add("line", nextLine[number]++)
            .Add("filler", std::string(9000, static_cast<char>('a' + number)))
            .Text();
    EXPECT_EQ(line + "\n", expected);
  }
  EXPECT_EQ(lines, 2 * kLines);
  in.close();
  fs::remove(file);
}

TEST(AppendLogWindows, ALineNeverContinuesALineThatAnotherWriterLeftCut) {
  const fs::path file = fs::temp_directory_path() / "varnel-append-log-cut.log";
  std::ofstream(file, std::ios::binary) << "{\"whole\":1}\n{\"cut\":";
  std::string error;
  auto log = varnel::AppendLog::Open(file.string(), error);
  ASSERT_NE(log, nullptr) << error;
  ASSERT_TRUE(log->AppendLine("{\"next\":2}\n", error)) << error;
  ASSERT_TRUE(log->AppendLine("{\"next\":3}\n", error)) << error;
  log.reset();
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "{\"whole\":1}\n{\"cut\":\n{\"next\":2}\n{\"next\":3}\n");
  in.close();
  fs::remove(file);
}

// Another program's lock that is never let go: the append gives up, says why and writes nothing.
TEST(AppendLogWindows, ALockHeldElsewhereIsWaitedForOnlySoLong) {
  const fs::path file = fs::temp_directory_path() / "varnel-append-log-held.log";
  fs::remove(file);
  const HANDLE holder =
      CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  std::string error;
  auto log = varnel::AppendLog::Open(file.string(), error);
  ASSERT_NE(log, nullptr) << error;
  EXPECT_FALSE(log->AppendLine("{\"chip\":1}\n", error));
  EXPECT_EQ(error,
            "cannot lock it: another program has held its lock for 5 s without writing to it");
  log.reset();
  CloseHandle(holder);
  EXPECT_EQ(fs::file_size(file), 0u);
  fs::remove(file);
}

TEST(AppendLogWindows, RefusesAFolder) {
  std::string error;
  EXPECT_EQ(varnel::AppendLog::Open(fs::temp_directory_path().string(), error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
