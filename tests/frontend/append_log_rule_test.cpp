// The log's rule of whole lines over a file of the test's own, so that every way a platform's
// system calls can fail is played on each platform's behalf.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "os/append_log_file.h"

namespace {

struct FileState {
  std::string contents;
  bool readable = true;
  size_t bytesPerWrite = 1 << 20;
  size_t roomLeft = 1 << 20;  // what the disk still takes
  bool lockFails = false;
  int triesHeldElsewhere = 0;  // tries of the lock that find another writer holding it; -1: all
  bool othersAppendMeanwhile = false;  // that writer appends a line at each of those tries
  bool sizeFails = false;
  bool flushFails = false;
  bool locked = false;
  bool writtenUnlocked = false;
};

class ScriptedFile : public varnel::AppendLogFile {
 public:
  explicit ScriptedFile(FileState& state) : state_(state) {}

  LockTry TryLock(std::string& reason) override {
    if (state_.triesHeldElsewhere != 0) {
      if (state_.triesHeldElsewhere > 0) --state_.triesHeldElsewhere;
      if (state_.othersAppendMeanwhile) state_.contents += "{\"other\":1}\n";
      return LockTry::kHeldElsewhere;
    }
    if (state_.lockFails) reason = "lock refused";
    state_.locked = !state_.lockFails;
    return state_.locked ? LockTry::kTaken : LockTry::kFailed;
  }
  void Unlock() override { state_.locked = false; }
  bool Size(int64_t& size, std::string& reason) override {
    if (state_.sizeFails) reason = "size unknown";
    size = static_cast<int64_t>(state_.contents.size());
    return !state_.sizeFails;
  }
  bool ReadByteAt(int64_t offset, char& byte) override {
    if (!state_.readable) return false;
    byte = state_.contents.at(static_cast<size_t>(offset));
    return true;
  }
  size_t WriteSome(const char* bytes, size_t count, std::string& reason) override {
    if (!state_.locked) state_.writtenUnlocked = true;
    const size_t n = std::min({count, state_.bytesPerWrite, state_.roomLeft});
    if (n == 0) reason = "disk full";
    state_.contents.append(bytes, n);
    state_.roomLeft -= n;
    return n;
  }
  bool Flush(std::string& reason) override {
    if (state_.flushFails) reason = "device gone";
    return !state_.flushFails;
  }
  void CutBackTo(int64_t size) override { state_.contents.resize(static_cast<size_t>(size)); }

 private:
  FileState& state_;
};

TEST(AppendLogRule, LinesStayWholeAndAFailedAppendLeavesTheFileAsItWas) {
  const std::string line = "{\"chip\":2}\n";
  const struct {
    const char* name;
    FileState file;
    std::string after;  // the contents once the append returned
    std::string error;  // empty: reported written
  } cases[] = {
      {"after a whole line", {.contents = "{\"chip\":1}\n"}, "{\"chip\":1}\n" + line, ""},
      {"into an empty file", {}, line, ""},
      {"after another writer's cut line", {.contents = "{\"cut\":"}, "{\"cut\":\n" + line, ""},
      {"after a cut line this writer cannot read",
       {.contents = "{\"cut\":", .readable = false},
       "{\"cut\":" + line,
       ""},
      {"in short writes", {.contents = "", .bytesPerWrite = 3}, line, ""},
      {"disk full within the line",
       {.contents = "{\"chip\":1}\n", .roomLeft = 4},
       "{\"chip\":1}\n",
       "cannot write to it: disk full"},
      {"not flushed",
       {.contents = "a\n", .flushFails = true},
       "a\n",
       "cannot flush it to disk: device gone"},
      {"not locked", {.contents = "a\n", .lockFails = true}, "a\n", "cannot lock it: lock refused"},
      {"size unknown",
       {.contents = "a\n", .sizeFails = true},
       "a\n",
       "cannot tell its size: size unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileState file = c.file;
    varnel::LineAppendLog log(std::make_unique<ScriptedFile>(file));
    std::string error;
    EXPECT_EQ(log.AppendLine(line, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file.contents, c.after);
    EXPECT_FALSE(file.locked) << "the lock outlived the append";
    EXPECT_FALSE(file.writtenUnlocked);
  }
}

// The wait for another writer's lock, on short bounds: a holder that lets go in time, one that
// never does (with and without others appending meanwhile), and stop signals.
TEST(AppendLogRule, TheWaitForAHeldLockIsBoundedAndEndsOnAStopSignal) {
  const std::string line = "{\"chip\":2}\n";
  const std::string other = "{\"other\":1}\n";
  const struct {
    const char* name;
    FileState file;
    int signalAtLook;  // the look at the stop signal from which one is pending; 0: never
    std::string after;
    std::string error;
  } cases[] = {
      {"let go after a few tries", {.contents = "", .triesHeldElsewhere = 3}, 0, line, ""},
      {"held by a program that never writes",
       {.contents = "", .triesHeldElsewhere = -1},
       0,
       "",
       "cannot lock it: another program has held its lock for 40 ms without writing to it"},
      {"others queue up and append meanwhile, until the cap",
       {.contents = "", .triesHeldElsewhere = -1, .othersAppendMeanwhile = true},
       0,
       "",
       "cannot lock it: other programs have held its lock for 400 ms"},
      {"a stop signal during the wait",
       {.contents = "", .triesHeldElsewhere = -1},
       3,
       "",
       "cannot lock it: a stop signal ended the wait for the lock that another program holds"},
      {"a stop signal pending before the wait does not cut it short",
       {.contents = "", .triesHeldElsewhere = 5},
       1,
       line,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileState file = c.file;
    int looks = 0;
    varnel::LockWaitRules rules;
    rules.sinceLastGrowth = std::chrono::milliseconds(40);
    rules.cap = std::chrono::milliseconds(400);
    rules.retryInterval = std::chrono::milliseconds(1);
    rules.stopSignal = [&] { return c.signalAtLook != 0 && ++looks >= c.signalAtLook ? 2 : 0; };
    varnel::LineAppendLog log(std::make_unique<ScriptedFile>(file), rules);
    int pumps = 0;
    log.WhileWaitingForLock([&] { ++pumps; });
    std::string error;
    EXPECT_EQ(log.AppendLine(line, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    // What others appended meanwhile stays; this writer's line is there only when it was written.
    std::string after = file.contents;
    for (size_t at; (at = after.find(other)) != std::string::npos;) after.erase(at, other.size());
    EXPECT_EQ(after, c.after);
    EXPECT_GT(pumps, 0) << "the window was not kept live during the wait";
    EXPECT_FALSE(file.locked);
  }
}

}  // namespace
