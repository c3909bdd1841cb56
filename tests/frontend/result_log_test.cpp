#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/json_line.h"
#include "os/append_log.h"
#include "temp_folder.h"

namespace {

using varnel::cli::JsonString;

TEST(JsonText, EscapesWhatJsonForbidsAndKeepsEveryLineValid) {
  struct Case {
    std::string text;
    const char* literal;
    const char* parsedBack;  // as a JSON parser reads the literal
  };
  const Case cases[] = {
      {"C:\\images\\a.hex", R"("C:\\images\\a.hex")", "C:\\images\\a.hex"},
      {"say \"hi\"", R"("say \"hi\"")", "say \"hi\""},
      {"x\nProgram OK!", R"("x\nProgram OK!")", "x\nProgram OK!"},
      {"\r\t\x1b[31m\x7f", R"("\r\t\u001b[31m\u007f")", "\r\t\x1b[31m\x7f"},
      {std::string("nul\0byte", 8), R"("nul\u0000byte")", nullptr},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\xa7", "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\xa7\"",
       "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\xa7"},
      // Latin-1 file names, a cut sequence, an overlong form and a surrogate are not UTF-8.
      {"m\xfcller", R"("m\ufffdller")", "m\xef\xbf\xbdller"},
      {"cut\xe2\x80", R"("cut\ufffd\ufffd")", "cut\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc0\xaf", R"("\ufffd\ufffd")", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const std::string literal = JsonString(c.text);
    EXPECT_EQ(literal, c.literal);
    const nlohmann::json parsed = nlohmann::json::parse(literal);
    EXPECT_EQ(parsed.get<std::string>(), c.parsedBack ? std::string(c.parsedBack) : c.text);
  }
}

TEST(JsonText, OneObjectPerLineWithItsMembersInOrder) {
  const std::string line = varnel::cli::JsonLine()
                               .Add("image", "a\nb.hex")
                               .Add("size", int64_t{65536})
                               .Add("chip", 3)
                               .Add("passed", false)
                               .AddFixed3("duration_s", 4.2126)
                               .Text();
  EXPECT_EQ(line,
            "{\"image\":\"a\\nb.hex\",\"size\":65536,\"chip\":3,\"passed\":false,"
            "\"duration_s\":4.213}\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(AppendLog, ConcurrentWritersNeverInterleaveInsideALine) {
  TempFolder folder;
  const std::string file = folder.File("bench.log");
  constexpr int kWriters = 4;
  constexpr int kLines = 150;
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      auto log = varnel::AppendLog::Open(file, error);
      if (!log) _exit(10);
      for (int i = 0; i < kLines; ++i) {
        // Lines far above the size the kernel writes in one piece to a pipe.
        const std::string filler(20000 + 997 * i % 5000, static_cast<char>('a' + writer));
        const std::string line = varnel::cli::JsonLine()
                                     .Add("writer", writer)
                                     .Add("line", i)
                                     .Add("filler", filler)
                                     .Text();
        if (!log->AppendLine(line, error)) _exit(11);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::ifstream in(file);
  std::map<int, int> nextLine;  // per writer: each writer's lines arrive in its own order
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    const int writer = entry.at("writer").get<int>();
    EXPECT_EQ(entry.at("line").get<int>(), nextLine[writer]++);
    EXPECT_EQ(
        entry.at("filler").get<std::string>().find_first_not_of(static_cast<char>('a' + writer)),
        std::string::npos);
  }
  EXPECT_EQ(lines, kWriters * kLines);
}

TEST(AppendLog, RefusesWhatIsNotAWritableRegularFile) {
  TempFolder folder;
  for (const std::string& file : {folder.File("no/such/folder/bench.log"), folder.File("")}) {
    SCOPED_TRACE(file);
    std::string error;
    EXPECT_EQ(varnel::AppendLog::Open(file, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(varnel::AppendLog::Open("/dev/null", error), nullptr);
  EXPECT_EQ(error, "not a regular file");
}

}  // namespace
