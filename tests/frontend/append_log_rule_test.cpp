// The log's rule of whole lines over a file of the test's own, so that every way a platform's
// system calls can fail is played on each platform's behalf.
#include <gtest/gtest.h>

#include <algorithm>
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
  bool sizeFails = false;
  bool flushFails = false;
  bool locked = false;
  bool writtenUnlocked = false;
};

class ScriptedFile : public varnel::AppendLogFile {
 public:
  explicit ScriptedFile(FileState& state) : state_(state) {}

  bool Lock(std::string& reason) override {
    if (state_.lockFails) reason = "lock refused";
    state_.locked = !state_.lockFails;
    return state_.locked;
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

}  // namespace
