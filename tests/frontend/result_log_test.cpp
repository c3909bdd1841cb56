#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "os/append_log.h"
#include "report/json_line.h"
#include "temp_folder.h"

namespace {

using varnel::JsonString;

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
  const std::string line = varnel::JsonLine()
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
        const std::string line =
            varnel::JsonLine().Add("writer", writer).Add("line", i).Add("filler", filler).Text();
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

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// What a test body run in a child process came to; a child that did not end by itself (a hang
// ended by the alarm, a crash) counts as a failure.
enum ChildResult { kPassed = 0, kSkipped = 77 };

int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(120);  // only a hang ever takes this long
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A fault that makes appends fail part way through a line: what it needs before the log is
// written (false: it cannot be had here), how it is set and how it is lifted.
struct AppendFault {
  std::function<bool(const std::string& folder)> prepare = [](const std::string&) { return true; };
  std::function<void(const std::string& folder)> set;
  std::function<void(const std::string& folder)> lift;
};

// A file size limit: the kernel writes up to it, then refuses the rest (EFBIG), as a full disk
// does.
AppendFault FileSizeLimit(rlim_t limit) {
  AppendFault fault;
  fault.set = [limit](const std::string&) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &size);
  };
  fault.lift = [](const std::string&) {
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = size.rlim_max;
    setrlimit(RLIMIT_FSIZE, &size);
  };
  return fault;
}

// A small tmpfs filled up by another file, in a mount namespace of the child's own; needs the
// privilege to mount.
AppendFault FullFilesystem() {
  AppendFault fault;
  fault.prepare = [](const std::string& folder) {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  };
  fault.set = [](const std::string& folder) {
    const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
  };
  fault.lift = [](const std::string& folder) { unlink((folder + "/filler").c_str()); };
  return fault;
}

// A failed append leaves the log as it was, so that the next record, of this bench or another,
// is not glued to a cut line; a line after one that another writer left cut starts a line of its
// own.
TEST(AppendLog, AFailedAppendLeavesTheFileAsItWasAndLinesStayWhole) {
  const std::string earlier = "{\"chip\":1}\n";
  const std::string line = "{\"chip\":2,\"filler\":\"" + std::string(9000, 'x') + "\"}\n";
  const struct {
    const char* name;
    std::string before;
    std::optional<AppendFault> fault;
  } cases[] = {
      {"file size limit within the line", earlier, FileSizeLimit(earlier.size() + 100)},
      {"file size limit at the end of the file", earlier, FileSizeLimit(earlier.size())},
      {"full filesystem", earlier, FullFilesystem()},
      {"an earlier writer's cut line", earlier + "{\"chip\":", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string logFolder = folder.File("logs");
    mkdir(logFolder.c_str(), 0700);
    const std::string file = logFolder + "/bench.log";
    const int result = InChild([&] {
      if (c.fault && !c.fault->prepare(logFolder)) return int{kSkipped};
      WriteFile(file, c.before);
      std::string error;
      auto log = varnel::AppendLog::Open(file, error);
      if (!log) return 10;
      if (c.fault) {
        c.fault->set(logFolder);
        if (log->AppendLine(line, error)) return 11;
        if (error.rfind("cannot write to it: ", 0) != 0) return 12;
        if (Contents(file) != c.before) return 13;
        c.fault->lift(logFolder);
      }
      if (!log->AppendLine(line, error)) return 14;
      const bool endsInLine = c.before.empty() || c.before.back() == '\n';
      return Contents(file) == c.before + (endsInLine ? "" : "\n") + line ? kPassed : 15;
    });
    if (result == kSkipped) {
      std::printf("skipped: %s needs the privilege to mount\n", c.name);
      continue;
    }
    EXPECT_EQ(result, kPassed) << "10 not opened, 11 reported written, 12 wrong error, 13 file "
                                  "changed, 14 not appended after, 15 wrong content after";
  }
}

// Anything but a regular file is refused at once, also a FIFO that no one reads (an open for
// writing would wait for a reader); a new log is made 0666 less the umask.
TEST(AppendLog, OpensOnlyARegularFileAtOnceAndMakesItAsTheUmaskSays) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const struct {
    const char* name;
    std::string file;
    mode_t umask;
    int mode;  // of the file made; -1: refused as not a regular file
  } cases[] = {
      {"FIFO", fifo, 022, -1},
      {"device", "/dev/null", 022, -1},
      {"folder", folder.File(""), 022, -1},
      {"new in a group's folder", folder.File("group.log"), 002, 0664},
      {"new under the usual umask", folder.File("usual.log"), 022, 0644},
      {"new under a private umask", folder.File("private.log"), 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = InChild([&] {
      umask(c.umask);
      std::string error;
      const auto log = varnel::AppendLog::Open(c.file, error);
      if (c.mode < 0) return !log && error == "not a regular file" ? kPassed : 1;
      struct stat status {};
      if (!log || stat(c.file.c_str(), &status) != 0) return 2;
      return static_cast<int>(status.st_mode & 0777) == c.mode ? kPassed : 3;
    });
    EXPECT_EQ(result, kPassed) << "1 not refused, 2 not made, 3 another mode";
  }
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
