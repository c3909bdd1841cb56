/*
 * Runs the built command-line program through a shell, with fake link libraries in place of a real
 * one, and compares exit status, standard output and standard error with the expected text. RunCli
 * builds the command, sends both outputs to files in the test's temporary folder and reads them
 * back into a CliRun; the closed-descriptor test builds its own command instead. The CliCase table
 * drives whole jobs, with environment variables that script which call of the fake fails. Further
 * tests cover image formats, refused files, logs and serial stores. The outcome and progress tests
 * call the program's functions directly and start no process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <functional>

#include "cli/progress_line.h"
#include "image/crc32.h"
#include "image/sha256.h"
#include "job/outcome_texts.h"
#include "report/job_outcome.h"
#include "temp_folder.h"

namespace {

struct CliRun {
  // Stays -1 when the shell did not exit normally, so it can match no expected status.
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// A file that is missing or cannot be opened gives an empty string, not an error. A check for
// empty output therefore cannot tell a file without text from one that was not created.
std::string Slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both strings go into the shell command unquoted, so callers quote paths themselves. The
// environment is whatever env accepts before a command: "-" starts from an empty environment, an
// empty string keeps the test's own, and a prefix such as "X=1 timeout 60" also wraps the program
// in another command. The redirections truncate, so several runs can share one folder, but each
// run replaces the output of the one before.
CliRun RunCli(const TempFolder& folder, const std::string& environment,
              const std::string& arguments) {
  const std::string command = "env " + environment + " '" VARNEL_CLI "' " + arguments + " >'" +
                              folder.File("out") + "' 2>'" + folder.File("err") + "' </dev/null";
  const int status = std::system(command.c_str());
  CliRun run;
  // std::system returns a wait status, not an exit code, so it must be decoded before it can be
  // compared.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(folder.File("out"));
  run.err = Slurp(folder.File("err"));
  return run;
}

struct CliCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the name for a failing case,
  // where it would otherwise dump the struct's bytes.
  friend void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
  std::string environment;
  std::string arguments;  // IMAGE stands for a 200-byte x.bin, LINK for --link and the fake
  int exitStatus;
  std::string out;
  // The whole standard error, FAKE standing for the fake's file; with errIsPrefix only its start
  // (the rest is the system loader's own wording).
  std::string err;
  // Also set for refused command lines, where more text may follow the line under test, as the
  // usage text does in no_image.
  bool errIsPrefix = false;
};

// GoogleTest builds a new fixture for each case, so no case sees another's image or output files.
class Cli : public testing::TestWithParam<CliCase> {
 protected:
  TempFolder folder;
};

// The search goes on behind the inserted text. Without that step, a replacement that contains the
// searched word would be replaced again for ever. The searched word must not be empty, since an
// empty one is found at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The line varnel-cli prints about a raw image once it has loaded it.
std::string FingerprintLine(const std::string& file, const std::vector<uint8_t>& image) {
  // 64 characters are enough for any size: at most 20 digits for the count, 17 characters up to
  // "0x", 8 hex digits, 10 for the SHA-256 label and the closing zero make 56.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%zu bytes, CRC-32 0x%08X, SHA-256 ", image.size(),
                static_cast<unsigned>(varnel::Crc32(image)));
  // Both checksums come from the program's own functions, so a match shows that the right bytes
  // were loaded and printed in the right form. It does not prove the checksum algorithms.
  return "Image " + file + " (raw): " + numbers + varnel::Sha256Hex(image) + "\n";
}

// Placeholders are found as plain, case-sensitive text, so the option "--link" is left alone while
// LINK is replaced. The image goes in first, so its path must not contain LINK.
std::string Expand(std::string text, const std::string& image) {
  text = Replace(text, "IMAGE", image);
  return Replace(text, "LINK", "--link '" FAKE_LINK_RECORDING "'");
}

// 200 bytes: word count 50, byte total 200 (0000C8), four image packets (64, 64, 64, 8 bytes) and
// four packets read back. The fake's write calls, one per attempt, in a job where all go
// through: 1 lead-in, 2-4 preparation, 5 program header, 6-9 image packets, 10 read command,
// 11 finish. A script of "000" at a call gives that packet up.
constexpr size_t kImageSize = 200;

TEST_P(Cli, PrintsTheStatusLinesAndExitsWithTheOutcome) {
  const CliCase& c = GetParam();
  const std::string imageFile = folder.Write("x.bin", ImageBytes(kImageSize));
  // Plain text under a library's name, for the case where the link library exists but the system
  // loader rejects it.
  folder.Write("text.so", {'n', 'o', 't', ' ', 'E', 'L', 'F', '\n'});
  const std::string arguments =
      Replace(Replace(Expand(c.arguments, "'" + imageFile + "'"), "TEXT", folder.File("text.so")),
              "FOLDER", folder.File(""));
  // A case without settings runs in an empty environment, so that no variable of the test's own
  // shell can script the fake.
  const CliRun run = RunCli(folder, c.environment.empty() ? "-" : c.environment, arguments);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  // The fingerprint line is expected even when the job then fails with status 3, because the image
  // is read before the link library is loaded. Status 2 cases that name IMAGE are refused for
  // their options, before any image is read.
  const bool imageLoaded = c.arguments.find("IMAGE") != std::string::npos && c.exitStatus != 2;
  EXPECT_EQ(run.out,
            (imageLoaded ? FingerprintLine(imageFile, ImageBytes(kImageSize)) : "") + c.out);
  std::string err = Replace(c.err, "FAKE", FAKE_LINK_RECORDING);
  err = Replace(Replace(err, "TEXT", folder.File("text.so")), "FOLDER", folder.File(""));
  // If the real text is shorter than the expected prefix, substr gives what there is and the
  // comparison fails as it should.
  EXPECT_EQ(c.errIsPrefix ? run.err.substr(0, err.size()) : run.err, err) << run.err;
}

const std::string kProgramOk = "Program...\nProgram OK!\n";
const std::string kProgramFail = "Program...\nProgram fail!\n";
const std::string kVerified = "Verify...\n0000C8\nVerify Successfully!\n";
// The count covers image bytes that could not be confirmed for whatever reason: read back
// different (1 in verify_failure), never sent (200 when the header was given up) or not read back
// (136 when the second read failed).
std::string VerifyFalse(int count) {
  return "Verify...\n0000C8\nVerify false! " + std::to_string(count) + "\n";
}
// The count is what is left from the packet that was given up: with packet 2 of 4 it is 200 - 64 =
// 136, and with packet 4 it is 200 - 3 * 64 = 8.
std::string NeverSent(int count) {
  return "Program pass stopped early: " + std::to_string(count) + " image bytes were never sent\n";
}
// The three attempts match the "000" in the write scripts. A change to the program's number of
// attempts must change this text and each of those scripts together.
std::string GaveUp(const std::string& step, const std::string& packet) {
  return "varnel-cli: the " + step + " step gave up " + packet + " after 3 attempts\n";
}
// The last line of a job that did not succeed: its outcome's short text.
const std::string kEndsProgramFail = "Program fail!\n";
const std::string kEndsNoAdapter = "No adapter found!\n";
const std::string kEndsNotLoadable = "Link library not loadable!\n";
// Expected when the read command or a read-back packet failed. A verify pass that ran to its end
// but found differences still sends the finish packet, so verify_failure has no such line.
const std::string kFinishDropped =
    "varnel-cli: the finish packet was not sent: the verify pass had stopped\n";

// Each script has one digit per call, 1 for success and 0 for failure, and calls past its end
// succeed. In middle_image_packet_given_up six 1s let the lead-in, three preparation packets,
// header and first image packet through, then 000 uses up packet 2. One 0 is enough to fail a
// read. For DeviceIni, call 1 opens the lead-in step, 3 the program step, 4 is its closing check,
// 5 opens verify and 6 finish. Only a failure to open the program step gives status 3; the other
// failed steps let the job go on and end with 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, Cli,
    testing::Values(
        CliCase{"good_job", "", "LINK IMAGE", 0, kProgramOk + kVerified, ""},
        // Image byte 10 is 10 * 7 + 1 = 0x47; the adapter returns it inverted.
        CliCase{
            "verify_failure", "FAKE_QUORLINK_CORRUPT=10", "LINK IMAGE", 1,
            kProgramOk + VerifyFalse(1) +
                "First difference at address 0x00000A: sent 47, read back B8\nVerify false! 1\n",
            ""},
        CliCase{"lead_in_given_up", "FAKE_QUORLINK_WRITES=000", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                GaveUp("lead-in", "the lead-in packet")},
        CliCase{"preparation_1_given_up", "FAKE_QUORLINK_WRITES=1000", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                GaveUp("preparation", "preparation packet 1 of 3")},
        CliCase{"preparation_2_given_up", "FAKE_QUORLINK_WRITES=11000", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                GaveUp("preparation", "preparation packet 2 of 3")},
        CliCase{"preparation_3_given_up", "FAKE_QUORLINK_WRITES=111000", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                GaveUp("preparation", "preparation packet 3 of 3")},
        // No image byte went out: erased memory reads back FF, yet none of it is confirmed.
        CliCase{"header_given_up", "FAKE_QUORLINK_WRITES=1111000", "LINK IMAGE", 1,
                kProgramFail + VerifyFalse(200) + NeverSent(200) + kEndsProgramFail,
                GaveUp("program", "the program header")},
        CliCase{"first_image_packet_given_up", "FAKE_QUORLINK_WRITES=11111000", "LINK IMAGE", 1,
                kProgramFail + VerifyFalse(200) + NeverSent(200) + kEndsProgramFail,
                GaveUp("program", "image packet 1 of 4")},
        CliCase{"middle_image_packet_given_up", "FAKE_QUORLINK_WRITES=111111000", "LINK IMAGE", 1,
                kProgramFail + VerifyFalse(136) + NeverSent(136) + kEndsProgramFail,
                GaveUp("program", "image packet 2 of 4")},
        CliCase{"last_image_packet_given_up", "FAKE_QUORLINK_WRITES=11111111000", "LINK IMAGE", 1,
                kProgramFail + VerifyFalse(8) + NeverSent(8) + kEndsProgramFail,
                GaveUp("program", "image packet 4 of 4")},
        CliCase{
            "read_command_given_up", "FAKE_QUORLINK_WRITES=111111111000", "LINK IMAGE", 1,
            kProgramOk + VerifyFalse(200) +
                "Read-back stopped early: 200 image bytes were not read back\nVerify false! 200\n",
            GaveUp("verify", "the read command") + kFinishDropped},
        CliCase{
            "read_back_packet_failed", "FAKE_QUORLINK_READS=10", "LINK IMAGE", 1,
            kProgramOk + VerifyFalse(136) +
                "Read-back stopped early: 136 image bytes were not read back\nVerify false! 136\n",
            "varnel-cli: the verify step gave up read-back packet 2 of 4: the read failed\n" +
                kFinishDropped},
        CliCase{"finish_given_up", "FAKE_QUORLINK_WRITES=1111111111000", "LINK IMAGE", 1,
                kProgramOk + kVerified + "Finish not sent!\n",
                GaveUp("finish", "the finish packet")},
        CliCase{"closing_check_failed", "FAKE_QUORLINK_DEVICE_INI=11101", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                "varnel-cli: the adapter did not answer the closing check of the program step\n"},
        CliCase{"lead_in_step_unopened", "FAKE_QUORLINK_DEVICE_INI=0", "LINK IMAGE", 1,
                kProgramFail + kVerified + kEndsProgramFail,
                "varnel-cli: the lead-in step could not open the link (no adapter found)\n"},
        CliCase{"verify_step_unopened", "FAKE_QUORLINK_DEVICE_INI=11110", "LINK IMAGE", 1,
                kProgramOk + "Not verified!\n",
                "varnel-cli: the verify step could not open the link (no adapter found): nothing "
                "was verified\n"},
        CliCase{"finish_step_unopened", "FAKE_QUORLINK_DEVICE_INI=111110", "LINK IMAGE", 1,
                kProgramOk + kVerified + "Finish not sent!\n",
                "varnel-cli: the finish step could not open the link (no adapter found)\n"},
        CliCase{"program_step_unopened", "FAKE_QUORLINK_DEVICE_INI=110", "LINK IMAGE", 3,
                kEndsNoAdapter, "varnel-cli: no adapter found (link library FAKE)\n"},
        CliCase{"no_adapter", "FAKE_QUORLINK_DEVICE_INI=0000", "LINK IMAGE", 3, kEndsNoAdapter,
                "varnel-cli: no adapter found (link library FAKE)\n"},
        CliCase{"link_library_missing", "", "--link /nonexistent/libquorlink.so IMAGE", 3,
                kEndsNotLoadable,
                "varnel-cli: cannot load the link library /nonexistent/libquorlink.so: "
                "/nonexistent/libquorlink.so: cannot open shared object file: No such file or "
                "directory\n"},
        CliCase{"link_library_text_file", "", "--link TEXT IMAGE", 3, kEndsNotLoadable,
                "varnel-cli: cannot load the link library TEXT: TEXT: ", true},
        CliCase{"link_library_folder", "", "--link FOLDER IMAGE", 3, kEndsNotLoadable,
                "varnel-cli: cannot load the link library FOLDER: FOLDER: ", true},
        CliCase{"link_library_without_device_ini", "",
                "--link '" FAKE_LINK_WITHOUT_DEVICE_INI "' IMAGE", 3, kEndsNotLoadable,
                "varnel-cli: cannot load the link library " FAKE_LINK_WITHOUT_DEVICE_INI
                ": it has no entry point DeviceIni\n"},
        // A library without adapter IDs: DeviceIni tells whether its first adapter is there.
        CliCase{"list_adapters_of_a_library_without_ids", "", "LINK --list-adapters", 0,
                "first adapter (the link library gives no adapter IDs)\n", ""},
        CliCase{"list_adapters_none_attached", "FAKE_QUORLINK_DEVICE_INI=0", "LINK --list-adapters",
                3, "", "varnel-cli: no adapter found (link library FAKE)\n"},
        CliCase{"list_adapters_without_device_ini", "",
                "--list-adapters --link '" FAKE_LINK_WITHOUT_DEVICE_INI "'", 3, "",
                "varnel-cli: cannot load the link library " FAKE_LINK_WITHOUT_DEVICE_INI
                ": it has no entry point DeviceIni\n"},
        CliCase{"list_adapters_with_an_image", "", "LINK --list-adapters IMAGE", 2, "",
                "varnel-cli: --list-adapters takes no image file\n", true},
        CliCase{"missing_image", "", "LINK /nonexistent/x.bin", 2, "",
                "varnel-cli: Cannot open file /nonexistent/x.bin\n"},
        CliCase{"no_image", "", "LINK", 2, "", "varnel-cli: no image file given\nUsage: ", true},
        CliCase{"two_images", "", "LINK IMAGE IMAGE", 2, "",
                "varnel-cli: only one image file can be programmed at a time\n", true},
        CliCase{"unknown_option", "", "--fast IMAGE", 2, "", "varnel-cli: unknown option --fast\n",
                true},
        // A single-value option given twice never lets the last one quietly win.
        CliCase{"adapter_twice", "", "LINK --adapter 1-1 --adapter=1-2 IMAGE", 2, "",
                "varnel-cli: --adapter is given twice\n", true},
        CliCase{"link_twice", "", "LINK LINK IMAGE", 2, "", "varnel-cli: --link is given twice\n",
                true},
        CliCase{"log_twice", "", "LINK --log=a.log --series --log b.log IMAGE", 2, "",
                "varnel-cli: --log is given twice\n", true},
        CliCase{"format_twice", "", "LINK --format raw --format ihex IMAGE", 2, "",
                "varnel-cli: --format is given twice\n", true},
        CliCase{"expect_adapters_twice", "", "LINK --expect-adapters 2 --expect-adapters=1-1 IMAGE",
                2, "", "varnel-cli: --expect-adapters is given twice\n", true},
        CliCase{"expect_adapters_none", "", "LINK --expect-adapters 0 IMAGE", 2, "",
                "varnel-cli: --expect-adapters needs a number of adapters from 1 to 1000, or "
                "their IDs\n",
                true},
        CliCase{"expect_adapters_with_a_listing", "", "LINK --expect-adapters 2 --list-adapters", 2,
                "", "varnel-cli: --list-adapters takes no --expect-adapters\n", true},
        // Only adapter IDs show the bench's sockets; nothing is sent without them.
        CliCase{"expect_adapters_of_a_library_without_ids", "", "LINK --expect-adapters 1 IMAGE", 3,
                "",
                "varnel-cli: the link library FAKE gives no adapter IDs: the expected adapters "
                "cannot be checked; nothing was sent\n"},
        CliCase{"version", "", "--version", 0, "varnel-cli 1.0.0\n", ""}),
    [](const testing::TestParamInfo<CliCase>& info) { return info.param.name; });

// The fragments are matched with their column spacing, so a new layout of the help fails here too.
// The statuses listed are the ones that scripts rely on, and CliOutcome checks that the program
// really gives 3, 4, 5, 129 and 130.
TEST(CliHelp, ExplainsTheExitStatus) {
  TempFolder folder;
  const CliRun run = RunCli(folder, "-", "--help");
  EXPECT_NE(run.out.find("Usage: varnel-cli [OPTIONS] IMAGE"), std::string::npos);
  for (const char* line : {"0    programmed and verified", "3    no adapter found",
                           "4    adapter busy", "5    adapter found but not accessible",
                           "129  interrupted by SIGHUP (its terminal closed), 130 by SIGINT"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

// Zero differences over zero bytes would look like a good verify pass. The job must end with
// status 1 all the same, even though its program step reports OK.
TEST(CliEmptyImage, IsNotReportedAsVerified) {
  TempFolder folder;
  const std::string image = folder.Write("empty.bin", {});
  const CliRun run = RunCli(folder, "-", "--link '" FAKE_LINK_RECORDING "' '" + image + "'");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, FingerprintLine(image, {}) +
                         "Program...\nProgram OK!\nNothing was verified: the image is empty\n"
                         "Nothing verified!\n");
}

// Outcomes that other parts of the program record (the adapter lock, the access check, the
// signal handling) and the lines and exit status they get.
TEST(CliOutcome, RefusedAndInterruptedJobs) {
  struct Case {
    // Puts a new, empty report into the state under test, by the same methods or fields that the
    // rest of the program would use.
    std::function<void(varnel::JobReport&)> arrange;
    int exitStatus;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {[](auto& r) { r.RefuseAsBusy("held by process 4242"); },
       4,
       {"adapter busy: another job is using it (held by process 4242); nothing was sent"}},
      {[](auto& r) { r.MarkAdapterNotAccessible("/dev/hidraw3"); },
       5,
       {"adapter found but not accessible: /dev/hidraw3 cannot be opened by this user (see "
        "/usr/share/doc/varnel/docs/linux-access.md); nothing was sent"}},
      {[](auto& r) { r.MarkAdapterResetRefused(); },
       3,
       {"adapter found but it refused the reset (link library libquorlink.so); nothing was "
        "programmed"}},
      {[](auto& r) { r.interruptedBySignal = SIGHUP; },
       129,
       {"interrupted by SIGHUP: the chip may be partly programmed"}},
      {[](auto& r) { r.interruptedBySignal = SIGINT; },
       130,
       {"interrupted by SIGINT: the chip may be partly programmed"}},
      {[](auto& r) { r.interruptedBySignal = SIGTERM; },
       143,
       {"interrupted by SIGTERM: the chip may be partly programmed"}},
  };
  for (const Case& c : cases) {
    varnel::JobReport report;
    c.arrange(report);
    // A signal's status is 128 plus its number, as shells report it: SIGHUP is 1 and gives 129,
    // SIGINT 2 gives 130, SIGTERM 15 gives 143.
    EXPECT_EQ(varnel::ExitStatusFor(report), c.exitStatus);
    // The library name is passed for each case, but among these outcomes only the refused reset
    // names it in its text.
    EXPECT_EQ(varnel::OutcomeProblems(report, "libquorlink.so"), c.problems);
  }
}

// Without --format the image file's extension decides how it is read, and the fingerprint line
// names the format taken: a hex file is never programmed as its text.
TEST(CliImageFormat, TheExtensionDecidesUnlessAFormatIsGiven) {
  // One data record of four bytes at address 0, then the end record. The checksum makes the
  // record's bytes sum to zero: 04 + 01 + 02 + 03 + 04 is 0E, and its two's complement is F2.
  const std::string intelHex = ":0400000001020304F2\n:00000001FF\n";
  // The same four bytes as S-records. The count 07 covers two address bytes, four data bytes and
  // the checksum, which is the one's complement of the sum: 0x11 gives EE.
  const std::string sRecords = "S107000001020304EE\nS9030000FC\n";
  const std::string raw(300, 'r');
  const struct {
    const char* file;
    // A reference to one of the strings above, which must therefore outlive the table.
    const std::string& text;
    const char* format;  // the --format option, if any
    const char* taken;
    // The length of the decoded image, not of the file: the 32 characters of Intel HEX text hold 4
    // bytes, but count as 32 when --format raw overrides the extension. The .obj case expects an
    // image 256 bytes shorter than its 300-byte file.
    size_t length;
  } cases[] = {
      {"fw.hex", intelHex, "", "ihex", 4},
      {"FW.IHX", intelHex, "", "ihex", 4},
      {"fw.srec", sRecords, "", "srec", 4},
      {"fw.s19", sRecords, "", "srec", 4},
      {"fw.S28", sRecords, "", "srec", 4},
      {"fw.s37", sRecords, "", "srec", 4},
      {"fw.mot", sRecords, "--format=auto", "srec", 4},
      {"fw.bin", raw, "", "raw", 300},
      {"fw.obj", raw, "", "raw", 44},
      {"fw.hex", intelHex, "--format raw", "raw", intelHex.size()},
      {"fw.txt", intelHex, "--format ihex", "ihex", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.format);
    TempFolder folder;
    const std::string image =
        folder.Write(c.file, std::vector<uint8_t>(c.text.begin(), c.text.end()));
    const CliRun run =
        RunCli(folder, "-",
               "--link '" FAKE_LINK_RECORDING "' " + std::string(c.format) + " '" + image + "'");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string fingerprint =
        "Image " + image + " (" + c.taken + "): " + std::to_string(c.length) + " bytes, ";
    // Only the start of the line is compared, up to the length. That is enough to tell the format
    // taken, and the checksums are covered by the Cli cases.
    EXPECT_EQ(run.out.substr(0, fingerprint.size()), fingerprint) << run.out;
  }
}

// A hex image whose data lies far up must be held whole in memory; where memory runs short the
// file is refused with a line and exit 2 (nothing sent), never ended by an uncaught exception.
TEST(CliHexImage, TooLargeToHoldInMemoryIsRefusedWithExitStatus2) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces the sanitizer with this macro and Clang through __has_feature. The second test
  // is nested because a compiler without __has_feature could not parse it inside the #elif
  // condition.
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
  TempFolder folder;
  // Extended linear address 0x1000: one byte at 256 MiB.
  const std::string text = ":020000041000EA\n:0100000000FF\n:00000001FF\n";
  const std::string image =
      folder.Write("high.hex", std::vector<uint8_t>(text.begin(), text.end()));
  const std::string callLog = folder.File("calls.log");
  // prlimit stands in the environment string as a command prefix, so the limit holds for the
  // program alone and not for the test. 134217728 bytes are 128 MiB of address space, half of what
  // the image would need, so the allocation fails on any machine, however much memory it has.
  const CliRun run =
      RunCli(folder, "FAKE_QUORLINK_CALL_LOG='" + callLog + "' prlimit --as=134217728",
             "--link '" FAKE_LINK_RECORDING "' '" + image + "'");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "varnel-cli: Image file " + image +
                         ", line 2: data at address 0x10000000 makes the image 268435457 bytes, "
                         "more than this computer can hold in memory\n");
  // The fake is told to log its calls to this file, so its absence is the sign that the library
  // was not called.
  EXPECT_FALSE(std::filesystem::exists(callLog));
}

// Every bad image file ends varnel-cli with exit 2 and one line before the link library is even
// loaded. `timeout` turns a hang (a FIFO waiting for a writer, a device read for ever) into a
// failure instead of a stuck test.
TEST(CliBadImageFile, IsRefusedBeforeTheLinkLibraryIsLoaded) {
  TempFolder folder;
  const std::string fifo = folder.File("pipe.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Written only so that the folder "sub" exists; the folder itself is then given as the image.
  folder.Write("sub/x.bin", {});
  const std::string huge = folder.Write("huge.bin", {});
  // One byte above the limit of 4 * 2147483647 = 8589934588. The LL suffix keeps the product from
  // overflowing int. resize_file sets the length without writing the contents, so the test need
  // not produce 8 GiB of data.
  std::filesystem::resize_file(huge, 4 * 2147483647LL + 1);
  // This file is not created: the subject is how its name is printed. Shown raw, the line break
  // would put a false "Program OK!" on a line of its own and the escape sequence would clear the
  // terminal, so the message must show both as visible escapes.
  const std::string forged = folder.File("x\nProgram OK!\x1b[2J.bin");
  const std::string notRegular =
      ": it is not a regular file (a folder, device or pipe cannot hold an image)\n";
  const struct {
    std::string file;
    // The message without the program's name in front, which the loop below adds.
    std::string err;
  } cases[] = {
      {fifo, "Cannot open file " + fifo + notRegular},
      {"/dev/zero", "Cannot open file /dev/zero" + notRegular},
      {"/dev/urandom", "Cannot open file /dev/urandom" + notRegular},
      {folder.File("sub"), "Cannot open file " + folder.File("sub") + notRegular},
      {huge, "Image file " + huge +
                 " is too large: 8589934589 bytes; the program header can announce at most "
                 "8589934588 bytes (2147483647 words)\n"},
      // Its size reads 0, yet it has bytes to read: a file that changes while it is read.
      {"/proc/version",
       "Image file /proc/version changed while it was read: it grew beyond its 0 bytes\n"},
      {forged, "Cannot open file " + folder.File("x\\nProgram OK!\\x1B[2J.bin") + "\n"},
  };
  const std::string callLog = folder.File("calls.log");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CliRun run = RunCli(folder, "FAKE_QUORLINK_CALL_LOG='" + callLog + "' timeout 60",
                              "--link '" FAKE_LINK_RECORDING "' '" + c.file + "'");
    EXPECT_EQ(run.exitStatus, 2);
    // Not even the fingerprint line may appear, since no image was loaded.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnel-cli: " + c.err);
    EXPECT_FALSE(std::filesystem::exists(callLog)) << Slurp(callLog);
  }
}

// The log named as the image, or the two swapped: refused before anything is sent, and neither
// file changes.
TEST(CliLogFile, IsNeverTheImageNorAFileThatIsNotALog) {
  TempFolder folder;
  std::vector<uint8_t> firmware(4096);
  // Multiplying by the odd number 7 runs through all 256 byte values in each block of 256, so the
  // image surely holds bytes that no text log has. The swapped case depends on that.
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<uint8_t>(i * 7);
  const std::string image = folder.Write("fw.bin", firmware);
  const std::string logLine = "{\"outcome\":\"success\"}\n";
  const std::string log =
      folder.Write("bench.log", std::vector<uint8_t>(logLine.begin(), logLine.end()));
  const std::string callLog = folder.File("calls.log");
  // The second case spells the image's path differently, so comparing the two arguments as text
  // would miss it. The third swaps the files: there the log is given as the image, and the image
  // must be recognised as something other than a log.
  const struct {
    std::string arguments;
    std::string refusal;
  } cases[] = {
      {"--log '" + image + "' '" + image + "'", "it is the image file"},
      {"--log '" + folder.File("sub/../fw.bin") + "' '" + image + "'", "it is the image file"},
      {"--log '" + image + "' '" + log + "'",
       "it is not a JSON Lines log (it holds bytes that are not text)"},
  };
  // Must be done before the runs: "sub/../fw.bin" leads to the image only if "sub" exists.
  std::filesystem::create_directories(folder.File("sub"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = RunCli(folder, "FAKE_QUORLINK_CALL_LOG='" + callLog + "' timeout 60",
                              "--link '" FAKE_LINK_RECORDING "' " + c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(callLog)) << Slurp(callLog);
    // Compared after each run, because a log opened for appending could have changed the image
    // before the refusal.
    EXPECT_EQ(Slurp(image), std::string(firmware.begin(), firmware.end()));
    EXPECT_EQ(Slurp(log), logLine);
  }
}

// With a standard descriptor closed, the next file opened would take its number: a link library
// opening the adapter's node would then receive the status lines as reports. The fake opens a
// node file as the adapter's and keeps it; nothing may land in it.
TEST(CliStandardDescriptors, ClosedOnesNeverCarryTextToTheAdapter) {
  TempFolder folder;
  const std::string image = folder.Write("x.bin", ImageBytes(kImageSize));
  const std::string node = folder.Write("node", {});
  // The shell applies redirections from left to right, so these must come last to close what was
  // just opened. That is why RunCli is not used: it puts its own redirections after the arguments
  // and would open the descriptors again.
  for (const char* closing : {">&-", "2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    // The finish packet is given up, so that standard error has a line to print too.
    const std::string command = "FAKE_QUORLINK_NODE='" + node +
                                "' FAKE_QUORLINK_WRITES=1111111111000 '" VARNEL_CLI
                                "' --link '" FAKE_LINK_RECORDING "' '" +
                                image + "' >'" + folder.File("out") + "' 2>'" + folder.File("err") +
                                "' </dev/null " + closing;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Status 1 comes from the finish packet that was given up. It also shows that the job ran to
    // that point with descriptors closed, so the empty node below means something.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::filesystem::file_size(node), 0u) << Slurp(node);
  }
}

struct ProgressCase {
  // In the order of the rows below: percent, bytes done, total bytes, bytes per second, seconds
  // left if known, and differing bytes.
  varnel::cli::ProgressFigures figures;
  std::string line;
};

class ProgressLine : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, ShowsPercentBytesRateAndTimeLeft) {
  EXPECT_EQ(varnel::cli::FormatProgressLine(GetParam().figures), GetParam().line);
}

// The bar has 20 cells, filled by whole steps of 5 percent, so 50 fills ten and 1 fills none. The
// percentage is taken as given and not worked out from the bytes: the last row says 1 although 1
// MiB of 1 GiB is about 0.1 percent. 3725 seconds are 1 * 3600 + 2 * 60 + 5, shown as 1:02:05. A
// rate of 0 and an unknown time appear as dashes, and the differing bytes appear only when there
// are some.
INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressLine,
    testing::Values(
        ProgressCase{{0, 0, 4096, 0, std::nullopt, 0},
                     "[                    ]   0%  0/4096 bytes  -- B/s  -:-- left"},
        ProgressCase{{50, 2048, 4096, 1536, 1, 0},
                     "[##########          ]  50%  2048/4096 bytes  1.5 KiB/s  0:01 left"},
        ProgressCase{{100, 100, 100, 50, 0, 3},
                     "[####################] 100%  100/100 bytes  50 B/s  0:00 left  3 differing"},
        ProgressCase{{1, 1 << 20, 1 << 30, 3 << 20, 3725, 0},
                     "[                    ]   1%  1048576/1073741824 bytes  3.0 MiB/s  1:02:05 "
                     "left"}));

// --serial-status: a store's settings and counts, or its refusal with exit status 2.
TEST(CliSerialStatus, ShowsAStoreOrWhyItIsRefused) {
  TempFolder folder;
  const std::string text =
      "address = 0x1F0\nsize = 6\nformat = dec\nfirst = 100\nlast = 199\nstep = 2\n"
      "reserved 100 adapter=1-1.2 sha256=ab at=2026-12-18T10:00:00Z\n"
      "reserved 102 adapter=1-1.3 sha256=ab at=2026-12-18T10:00:00Z\n"
      "passed 100 at=2026-12-18T10:00:04Z\n";
  const std::string store = folder.Write("line-7.serial", {text.begin(), text.end()});
  const CliRun shown = RunCli(folder, "", "--serial-status " + store);
  EXPECT_EQ(shown.exitStatus, 0) << shown.err;
  // The range holds 100, 102 and so on up to 198, which is 50 numbers; 199 is not reached with
  // step 2. Two are reserved, so 48 are left and the next is 104. Number 100 has passed, while 102
  // has no result yet and counts as unfinished.
  EXPECT_EQ(shown.out, "store: " + store +
                           "\naddress: 0x1F0 (496)\nsize: 6\nformat: dec\n"
                           "range: 100 to 199, step 2\nnext: 104\nleft: 48\npassed: 1\n"
                           "failed: 0\nunfinished: 1\n");

  // Zero is just below the allowed sizes. This file also writes the setting without spaces around
  // the equals sign, and the run below uses the "=" form of the option.
  const std::string bad = folder.Write("bad.serial", {'s', 'i', 'z', 'e', '=', '0', '\n'});
  const CliRun refused = RunCli(folder, "", "--serial-status=" + bad);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "varnel-cli: " + bad + " line 1: bad value '0' for size (1 to 16)\n");

  const CliRun usage = RunCli(folder, "", "--serial-status " + store + " fw.hex");
  EXPECT_EQ(usage.exitStatus, 2);
  // rfind with position 0 can match only at the very start, so this checks the first line and
  // leaves room for text after it.
  EXPECT_EQ(
      usage.err.rfind("varnel-cli: --serial-status takes no image file nor other option\n", 0), 0u);
}

}  // namespace
