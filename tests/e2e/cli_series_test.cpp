/*
 * Runs varnel-cli as a child process and judges it from outside, by its output, its exit status,
 * its log and the memory dump of the virtual adapter. The series tests share a fixture that holds
 * the image, its path and the log's path; a test starts the program, waits for a prompt, answers
 * it or sends a signal, and calls Wait before it reads the log. Log lines are compared with values
 * worked out from the fixture's own copy of the image, so that copy must match the file the
 * program read. The last test does without the fixture and the log, and runs one job per case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "cli_process.h"
#include "image/crc32.h"
#include "image/sha256.h"
#include "json_log_lines.h"
#include "temp_folder.h"

// varnel-cli's bench features on the stand-alone virtual adapter: a series of chips with scripted
// operator input, the JSON Lines log read back field by field, the fingerprint, --expect-sha256
// and the hex image formats.
namespace {

using nlohmann::json;

// The declaration order of the members matters: folder comes first because the constructor writes
// the image file into it, and image comes before imageFile because its bytes are what is written.
class CliSeries : public testing::Test {
 protected:
  CliSeries() : image(ImageBytes(4096, 5)), imageFile(folder.Write("image.bin", image)) {}

  // Reads logFile at the moment of the call, so a test that wants another log sets it first.
  // CliProcess cannot be copied, so the child is handed over by pointer; when an ASSERT leaves the
  // test early, the destructor kills a child that has not been waited for.
  std::unique_ptr<CliProcess> Start(const std::string& setup, std::vector<std::string> options) {
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--log", logFile};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<CliProcess>(
        arguments, std::vector<std::string>{"VARNEL_VIRTUAL_ADAPTER=" + setup});
  }

  // Reads the file afresh on each call, so call it after Wait, when the program has ended and
  // written its last line.
  std::vector<json> LogLines() const { return JsonLogLines(logFile); }

  // The members every line has, whatever the job came to.
  void ExpectCommonFields(const json& line, int chip) const {
    // A member that is missing makes at() throw, which fails the test at once instead of comparing
    // with a null.
    EXPECT_TRUE(std::regex_match(line.at("time").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << line;
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeros set above still end the name if it is
    // cut.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(line.at("host"), host);
    EXPECT_EQ(line.at("tool"), "varnel-cli " VARNEL_VERSION);
    EXPECT_EQ(line.at("image"), imageFile);
    EXPECT_EQ(line.at("format"), "raw");
    // Size, CRC-32 and SHA-256 come from the fixture's image: a test that writes another image to
    // the file and uses this check must replace the member too.
    EXPECT_EQ(line.at("size"), image.size());
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", varnel::Crc32(image));
    EXPECT_EQ(line.at("crc32"), crc);
    EXPECT_EQ(line.at("sha256"), varnel::Sha256Hex(image));
    EXPECT_EQ(line.at("chip"), chip);
    EXPECT_GE(line.at("duration_s").get<double>(), 0.0);
  }

  // For a chip that passed, first_difference must be absent altogether, while mismatches is
  // present as 0 and detail as an empty string.
  void ExpectPassed(const json& line, int chip) const {
    SCOPED_TRACE(chip);
    ExpectCommonFields(line, chip);
    EXPECT_EQ(line.at("outcome"), "success");
    EXPECT_EQ(line.at("program"), "ok");
    EXPECT_EQ(line.at("verified"), true);
    EXPECT_EQ(line.at("mismatches"), 0);
    EXPECT_FALSE(line.contains("first_difference"));
    EXPECT_EQ(line.at("detail"), "");
    EXPECT_EQ(line.at("exit"), 0);
  }

  TempFolder folder;
  std::vector<uint8_t> image;
  std::string imageFile;
  std::string logFile = folder.File("bench.log");
};

TEST_F(CliSeries, AllChipsPassUntilTheOperatorStops) {
  auto cli = Start("memory=64K", {"--series", imageFile});
  // Chip 1 needs no answer: the first prompt is for chip 2. Each WaitFor searches only after the
  // text that the last one matched, so an answer goes out only once its own prompt has appeared.
  ASSERT_TRUE(cli->WaitFor("Put in chip 2")) << cli->output;
  cli->Type("\n");
  ASSERT_TRUE(cli->WaitFor("Put in chip 3")) << cli->output;
  cli->Type("\n");
  ASSERT_TRUE(cli->WaitFor("Put in chip 4")) << cli->output;
  cli->Type("q\n");
  EXPECT_EQ(cli->Wait(), 0) << cli->output;
  EXPECT_NE(cli->output.find("Image " + imageFile + " (raw): 4096 bytes, CRC-32 0x"),
            std::string::npos)
      << cli->output;
  EXPECT_NE(cli->output.find("chip 3: passed — 3 passed, 0 failed\n"), std::string::npos);
  EXPECT_NE(
      cli->output.find("Series ended (stopped by the operator): 3 chips — 3 passed, 0 failed"),
      std::string::npos)
      << cli->output;
  const std::vector<json> lines = LogLines();
  // Stops here on a wrong count, since the loop below indexes the vector without a check.
  ASSERT_EQ(lines.size(), 3u);
  for (int chip = 1; chip <= 3; ++chip) ExpectPassed(lines[chip - 1], chip);
}

TEST_F(CliSeries, AFlippedCellOnChip2AndNoAdapterOnChip3DoNotEndTheSeries) {
  // All answers are there from the start; the series ends at the end of input.
  auto cli =
      Start("memory=64K,flip=100:0x04,faulty-chip=2,unplug-after-chip=2", {"--series", imageFile});
  // Two empty lines start chips 2 and 3; the prompt for chip 4 then meets the end of input.
  cli->Type("\n\n");
  cli->CloseInput();
  // The series exits with 1 for its failed chips, although the log line of chip 3 carries that
  // job's own status, 3.
  EXPECT_EQ(cli->Wait(), 1) << cli->output;
  EXPECT_NE(cli->output.find("Verify false! 1\n"), std::string::npos) << cli->output;
  EXPECT_NE(cli->output.find("First difference at address 0x000064"), std::string::npos);
  EXPECT_NE(cli->output.find("chip 2: failed — 1 passed, 1 failed\n"), std::string::npos);
  EXPECT_NE(cli->output.find("varnel-cli: no adapter found"), std::string::npos) << cli->output;
  EXPECT_NE(cli->output.find("chip 3: failed — 1 passed, 2 failed\n"), std::string::npos);
  EXPECT_NE(cli->output.find("Series ended (end of input): 3 chips — 1 passed, 2 failed"),
            std::string::npos)
      << cli->output;

  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  ExpectPassed(lines[0], 1);

  const json& flipped = lines[1];
  ExpectCommonFields(flipped, 2);
  EXPECT_EQ(flipped.at("outcome"), "verify-false");
  EXPECT_EQ(flipped.at("program"), "ok");
  // Here verified tells that the comparison took place, not that it matched: it is true beside the
  // outcome verify-false, and false for chip 3, which was never read.
  EXPECT_EQ(flipped.at("verified"), true);
  EXPECT_EQ(flipped.at("mismatches"), 1);
  EXPECT_EQ(flipped.at("first_difference"), 100);
  // Image byte 100 is (100 * 7 + 5) mod 256 = 0xC1; with bit 2 flipped it reads back 0xC5.
  EXPECT_EQ(flipped.at("detail"), "First difference at address 0x000064: sent C1, read back C5");
  EXPECT_EQ(flipped.at("exit"), 1);

  const json& unplugged = lines[2];
  ExpectCommonFields(unplugged, 3);
  EXPECT_EQ(unplugged.at("outcome"), "no-adapter");
  EXPECT_EQ(unplugged.at("program"), "not-run");
  EXPECT_EQ(unplugged.at("verified"), false);
  EXPECT_NE(unplugged.at("detail").get<std::string>().find("no adapter found"), std::string::npos);
  EXPECT_EQ(unplugged.at("exit"), 3);
}

TEST_F(CliSeries, AnImageChangedBetweenChipsStopsTheSeriesBeforeTheNextChip) {
  auto cli = Start("memory=64K", {"--series", imageFile});
  ASSERT_TRUE(cli->WaitFor("Put in chip 2")) << cli->output;
  std::vector<uint8_t> changed = image;
  // The length stays the same and one byte surely differs (byte 7 goes from 0x36 to 0xC9), so only
  // a look at the content can tell the files apart.
  changed[7] ^= 0xFF;
  folder.Write("image.bin", changed);
  cli->Type("\n");
  EXPECT_EQ(cli->Wait(), 2) << cli->output;
  EXPECT_NE(cli->output.find("The image file changed on disk (its content differs)"),
            std::string::npos)
      << cli->output;
  // The capital letter matters: the heading of a job is "Chip 2:", while the prompt that has
  // already been printed says "chip 2".
  EXPECT_EQ(cli->output.find("Chip 2:"), std::string::npos) << cli->output;
  EXPECT_NE(cli->output.find("Series ended (the image file changed): 1 chip — 1 passed, 0 failed"),
            std::string::npos);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(CliSeries, TheEndOfInputAfterChip1EndsTheSeries) {
  auto cli = Start("memory=64K", {"--series", imageFile});
  // Closed right after the start, perhaps while chip 1 is still being programmed: its job must run
  // to the end all the same, and the end of input counts only at the prompt for chip 2.
  cli->CloseInput();
  EXPECT_EQ(cli->Wait(), 0) << cli->output;
  EXPECT_NE(cli->output.find("Series ended (end of input): 1 chip — 1 passed, 0 failed"),
            std::string::npos)
      << cli->output;
  ASSERT_EQ(LogLines().size(), 1u);
  ExpectPassed(LogLines()[0], 1);
}

TEST_F(CliSeries, CtrlCDuringAChipEndsTheSeriesAndLogsTheJobCutShort) {
  // A slow wire, so that the signal surely arrives while chip 2 is programmed.
  image = ImageBytes(64 * 1024, 9);
  folder.Write("image.bin", image);
  auto cli = Start("memory=64K,delay-us=200", {"--series", imageFile});
  ASSERT_TRUE(cli->WaitFor("Put in chip 2")) << cli->output;
  cli->Type("\n");
  // The heading is part of the awaited text, so that the signal is sent when the program step of
  // chip 2 has begun.
  ASSERT_TRUE(cli->WaitFor("Chip 2:\nProgram...\n")) << cli->output;
  cli->Signal(SIGINT);
  // An operator's Ctrl-C leaves the input open: closing it before the program has seen the
  // signal would race an end of input against it.
  ASSERT_TRUE(cli->WaitFor("Series ended")) << cli->output;
  // 130 is 128 plus 2, the number of SIGINT. The chip cut short counts as failed in the tally and
  // gets a log line of its own.
  EXPECT_EQ(cli->Wait(), 130) << cli->output;
  EXPECT_NE(cli->output.find("interrupted by SIGINT: the chip may be partly programmed"),
            std::string::npos)
      << cli->output;
  EXPECT_NE(cli->output.find("Series ended (interrupted): 2 chips — 1 passed, 1 failed"),
            std::string::npos)
      << cli->output;

  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  ExpectPassed(lines[0], 1);
  const json& cut = lines[1];
  ExpectCommonFields(cut, 2);
  EXPECT_EQ(cut.at("outcome"), "interrupted");
  EXPECT_EQ(cut.at("signal"), "SIGINT");
  EXPECT_NE(cut.at("detail").get<std::string>().find("the chip may be partly programmed"),
            std::string::npos);
  EXPECT_EQ(cut.at("exit"), 130);
}

TEST_F(CliSeries, CtrlCWhileTheOperatorIsAskedEndsTheSeriesWithTheTally) {
  auto cli = Start("memory=64K", {"--series", imageFile});
  ASSERT_TRUE(cli->WaitFor("Put in chip 2")) << cli->output;
  cli->Signal(SIGINT);
  // An operator's Ctrl-C leaves the input open: closing it before the program has seen the
  // signal would race an end of input against it.
  ASSERT_TRUE(cli->WaitFor("Series ended")) << cli->output;
  EXPECT_EQ(cli->Wait(), 130) << cli->output;
  EXPECT_NE(cli->output.find("Series ended (interrupted): 1 chip — 1 passed, 0 failed"),
            std::string::npos)
      << cli->output;
  // No job was running when the signal came, so chip 2 is neither counted nor logged, unlike a
  // chip interrupted while it is programmed.
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(CliSeries, ALogThatCannotBeOpenedProgramsNothing) {
  // Must come before Start, which puts this path on the command line. The folders in it do not
  // exist, so the log cannot be created.
  logFile = folder.File("no/such/folder/bench.log");
  const std::string dump = folder.File("memory.bin");
  auto cli = Start("memory=64K,memory-dump=" + dump, {"--series", imageFile});
  EXPECT_EQ(cli->Wait(), 2) << cli->output;
  EXPECT_NE(cli->output.find("varnel-cli: cannot open the log " + logFile), std::string::npos)
      << cli->output;
  std::ifstream memory(dump, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(memory), {}};
  // Holds for an erased memory and also when no dump was written, since all_of is true for an
  // empty range. Both sides are char, so the comparison works whether char is signed or not.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == '\xFF'; }));
}

// One job with a hex image: the fingerprint is the decoded image's, --expect-sha256 guards it, a
// bad record names its line, and nothing reaches the chip when the image is refused.
TEST(CliImageFormats, HexImagesAreDecodedCheckedAndFingerprinted) {
  TempFolder folder;
  // 3 bytes at 0, a gap, 2 bytes at 8: the image is 10 bytes with FF in the gap.
  const std::string hex = folder.Write("image.hex", [] {
    const std::string text = ":03000000010203F7\n:02000800AABB91\n:00000001FF\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  const std::vector<uint8_t> flat = {1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
  const std::string sha256 = varnel::Sha256Hex(flat);
  const std::string bad = folder.Write("bad.srec", [] {
    const std::string text = "S1050000ABCD82\nS1050002ABCD00\nS9030000FC\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  struct Case {
    std::vector<std::string> options;
    int exitStatus;
    const char* line;
    bool programmed;
  };
  std::string wrongSha256 = sha256;
  // Changes one digit to another valid one, so the value still has 64 hexadecimal digits and is
  // refused by the comparison, not for its form.
  wrongSha256[0] = wrongSha256[0] == '0' ? '1' : '0';
  // The first two cases also cover both ways to write an option, with its value as the next
  // argument and after an equals sign.
  const Case cases[] = {
      {{"--format", "ihex", "--expect-sha256", sha256, hex},
       0,
       "(ihex): 10 bytes, CRC-32 0x",
       true},
      {{"--format=ihex", "--expect-sha256=" + wrongSha256, hex}, 2, "not the expected", false},
      {{"--format", "srec", bad}, 2, "line 2: bad checksum 00", false},
      {{"--format", "elf", hex}, 2, "unknown image format", false},
      {{"--expect-sha256", "abc", hex}, 2, "64 hexadecimal digits", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const std::string dump = folder.File("memory.bin");
    // Without this, the dump left by the first case, which does program the chip, would make the
    // refused ones look programmed.
    std::remove(dump.c_str());
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliProcess cli(arguments, {"VARNEL_VIRTUAL_ADAPTER=memory=4K,memory-dump=" + dump});
    EXPECT_EQ(cli.Wait(), c.exitStatus) << cli.output;
    EXPECT_NE(cli.output.find(c.line), std::string::npos) << cli.output;
    std::ifstream memory(dump, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(memory), {}};
    // The size is tested first because std::equal reads as many bytes from the dump as flat has; a
    // missing or short dump counts as not programmed.
    EXPECT_EQ(bytes.size() >= flat.size() && std::equal(flat.begin(), flat.end(), bytes.begin()),
              c.programmed);
  }
}

}  // namespace
