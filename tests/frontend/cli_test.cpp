#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "progress_line.h"
#include "temp_folder.h"

namespace {

struct CliRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CliRun RunCli(const TempFolder& folder, const std::string& environment,
              const std::string& arguments) {
  const std::string command = "env " + environment + " '" VARNEL_CLI "' " + arguments + " >'" +
                              folder.File("out") + "' 2>'" + folder.File("err") + "' </dev/null";
  const int status = std::system(command.c_str());
  CliRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(folder.File("out"));
  run.err = Slurp(folder.File("err"));
  return run;
}

struct CliCase {
  const char* name;
  friend void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
  std::string environment;
  std::string arguments;  // IMAGE stands for a 100-byte x.bin, LINK for --link and the fake
  int exitStatus;
  std::string out;
  std::string errContains;
};

class Cli : public testing::TestWithParam<CliCase> {
 protected:
  TempFolder folder;
};

std::string Expand(std::string text, const std::string& image) {
  for (size_t at; (at = text.find("IMAGE")) != std::string::npos;) text.replace(at, 5, image);
  for (size_t at; (at = text.find("LINK")) != std::string::npos;) {
    text.replace(at, 4, "--link '" FAKE_LINK_RECORDING "'");
  }
  return text;
}

TEST_P(Cli, PrintsTheStatusLinesAndExitsWithTheOutcome) {
  const CliCase& c = GetParam();
  const auto image = ImageBytes(100);
  const std::string imageFile = folder.Write("x.bin", image);
  const CliRun run = RunCli(folder, c.environment.empty() ? "-" : c.environment,
                            Expand(c.arguments, "'" + imageFile + "'"));
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
}

const std::string kGoodJob = "Program...\nProgram OK!\nVerify...\n000064\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, Cli,
    testing::Values(
        CliCase{"good_job", "", "LINK IMAGE", 0, kGoodJob + "Verify Successfully!\n", ""},
        // Image byte 10 is 10 * 7 + 1 = 0x47; the adapter returns it inverted.
        CliCase{"verify_failure", "FAKE_QUORLINK_CORRUPT=10", "LINK IMAGE", 1,
                kGoodJob + "Verify false! 1\nFirst difference at address 0x00000A: sent 47, "
                           "read back B8\n",
                ""},
        CliCase{"read_back_stopped", "FAKE_QUORLINK_READS=10", "LINK IMAGE", 1,
                kGoodJob + "Verify false! 36\nRead-back stopped early: 36 image bytes were not "
                           "read back\n",
                ""},
        CliCase{"program_fail", "FAKE_QUORLINK_DEVICE_INI=11101", "LINK IMAGE", 1,
                "Program...\nProgram fail!\nVerify...\n000064\nVerify Successfully!\n", ""},
        CliCase{"no_adapter", "FAKE_QUORLINK_DEVICE_INI=0000", "LINK IMAGE", 3, "",
                "no adapter found"},
        CliCase{"no_link_library", "", "--link /nonexistent/libquorlink.so IMAGE", 3, "",
                "cannot load the link library /nonexistent/libquorlink.so: "},
        CliCase{"missing_image", "", "LINK /nonexistent/x.bin", 2, "",
                "Cannot open file /nonexistent/x.bin"},
        CliCase{"no_image", "", "LINK", 2, "", "Usage: varnel-cli"},
        CliCase{"two_images", "", "LINK IMAGE IMAGE", 2, "", "only one image"},
        CliCase{"unknown_option", "", "--fast IMAGE", 2, "", "unknown option --fast"},
        CliCase{"version", "", "--version", 0, "varnel-cli 1.0.0\n", ""}),
    [](const testing::TestParamInfo<CliCase>& info) { return info.param.name; });

TEST(CliHelp, ExplainsTheExitStatus) {
  TempFolder folder;
  const CliRun run = RunCli(folder, "-", "--help");
  EXPECT_NE(run.out.find("Usage: varnel-cli [--link FILE] IMAGE"), std::string::npos);
  for (const char* line :
       {"0    programmed and verified", "3    no adapter found", "4    adapter busy",
        "5    adapter found but not accessible", "130  interrupted by SIGINT"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

TEST(CliEmptyImage, IsNotReportedAsVerified) {
  TempFolder folder;
  const std::string image = folder.Write("empty.bin", {});
  const CliRun run = RunCli(folder, "-", "--link '" FAKE_LINK_RECORDING "' '" + image + "'");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "Program...\nProgram OK!\nNothing was verified: the image is empty\n");
}

struct ProgressCase {
  varnel::cli::ProgressFigures figures;
  std::string line;
};

class ProgressLine : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, ShowsPercentBytesRateAndTimeLeft) {
  EXPECT_EQ(varnel::cli::FormatProgressLine(GetParam().figures), GetParam().line);
}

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

}  // namespace
