// What a job log must be before a line is appended to it: never the image, and a JSON Lines log
// when it exists. Run natively and, in the Windows build, under wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "os/job_log_file.h"

namespace {

namespace fs = std::filesystem;

// A randomly named folder for one test, deleted with its content when the object goes. Names are
// relative to it.
class LogFolder {
 public:
  LogFolder()
      : path_(fs::temp_directory_path() /
              ("varnel-log-test-" + std::to_string(std::random_device{}()))) {
    // "sub" must exist for the path "sub/../fw.bin" to resolve to the image.
    fs::create_directories(path_ / "sub");
  }
  ~LogFolder() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller uses it. Binary mode keeps line ends as given on Windows too.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return File(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path path_;
};

TEST(JobLogFile, RefusesTheImageAndWhatIsNotALogAndOpensTheRest) {
  LogFolder folder;
  std::string firmware(4096, '\0');
  // 7 is odd, so the pattern runs through all 256 byte values.
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<char>(i * 7);
  const std::string image = folder.Write("fw.bin", firmware);
  const std::string jsonLines = "{\"chip\":1}\n{\"chip\":2}\n";
  // A log is accepted when its first line begins a JSON object, even one cut short, and also when
  // it is empty or new. The image is recognised through another spelling of its path as well.
  const struct {
    std::string file;
    std::string content;  // written first unless the file is the image or "-" (a new file)
    std::string refusal;  // empty: opened
  } cases[] = {
    {"fw.bin", "", "it is the image file"},
    {"sub/../fw.bin", "", "it is the image file"},
#if defined(_WIN32)
    {"FW.BIN", "", "it is the image file"},
#endif
    {"blank.bin", std::string(4096, '\xFF'), "its first line is not a JSON object"},
    {"zeros.bin", std::string(64, '\0'), "it holds bytes that are not text"},
    {"notes.txt", "line 1\n{\"chip\":1}\n", "its first line is not a JSON object"},
    {"array.log", "[1,2]\n", "its first line is not a JSON object"},
    {"bench.log", jsonLines, ""},
    {"windows.log", "{\"chip\":1}\r\n", ""},
    {"cut.log", "{\"chip\":1,\"detail\":\"cut by a power fail", ""},
    {"cut-then-continued.log", "{\"chip\":1,\"det\n{\"chip\":2}\n", ""},
    {"empty.log", "", ""},
    {"new.log", "-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const bool isImage = c.refusal == "it is the image file";
    // Writing the image's case would replace the firmware with an empty file.
    if (!isImage && c.content != "-") folder.Write(c.file, c.content);
    std::string error;
    const auto log = varnel::OpenJobLog(folder.File(c.file), image, error);
    if (c.refusal.empty()) {
      EXPECT_NE(log, nullptr) << error;
      continue;
    }
    EXPECT_EQ(log, nullptr);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    // A refused file must be left exactly as it was.
    EXPECT_EQ(folder.Read(isImage ? "fw.bin" : c.file), isImage ? firmware : c.content);
  }
}

}  // namespace
