#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "json_log_lines.h"
#include "temp_folder.h"

// varnel-cli --serial on the stand-alone virtual adapter: the number each chip got is read back
// from its memory dump and from the log, for single jobs, a series and a gang on one store.
namespace {

using nlohmann::json;

constexpr const char* kStore =
    "# a test bench\n"
    "address = 0x10\n"
    "size = 4\n"
    "format = le\n"
    "first = 1000\n"
    "last = 1999\n";

class CliSerial : public testing::Test {
 protected:
  CliSerial() : image(ImageBytes(300, 5)), imageFile(folder.Write("image.bin", image)) {
    WriteStore(kStore);
  }

  void WriteStore(const std::string& text) { std::ofstream(storeFile) << text; }
  std::string Dump(int adapter) const { return folder.File("chip" + std::to_string(adapter)); }

  // Runs varnel-cli to its end with `options`, the store and the log, on `adapters` adapters
  // whose memory is dumped; its exit status.
  int Run(std::vector<std::string> options, int adapters = 1, const std::string& faults = "",
          const std::string& input = "") {
    std::string setup = "adapters=" + std::to_string(adapters);
    for (int n = 1; n <= adapters; ++n) {
      setup += ",memory-dump@" + std::to_string(n) + "=" + Dump(n);
    }
    if (!faults.empty()) setup += "," + faults;
    std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK, "--serial",
                                          storeFile,  "--log",  logFile};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(imageFile);
    CliProcess cli(arguments, {"VARNEL_VIRTUAL_ADAPTER=" + setup});
    cli.Type(input);
    const int status = cli.Wait();
    output = cli.output;
    return status;
  }

  std::vector<uint8_t> Memory(int adapter) const {
    std::ifstream in(Dump(adapter), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Nothing reached the chip: no dump, or an erased memory.
  bool ChipUntouched(int adapter) const {
    const std::vector<uint8_t> memory = Memory(adapter);
    return std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0xFF; });
  }

  // The number in the chip's memory at the store's place, around which it holds the image.
  long ChipNumber(int adapter) const {
    const std::vector<uint8_t> memory = Memory(adapter);
    if (memory.size() < image.size()) return -1;
    // Around the number the chip must hold the image itself.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x10, memory.begin()));
    EXPECT_TRUE(std::equal(image.begin() + 0x14, image.end(), memory.begin() + 0x14));
    return memory[0x10] | memory[0x11] << 8 | memory[0x12] << 16 |
           static_cast<long>(memory[0x13]) << 24;
  }

  std::vector<json> LogLines() const { return JsonLogLines(logFile); }

  TempFolder folder;
  std::vector<uint8_t> image;
  std::string imageFile;
  std::string storeFile = folder.File("line-3.serial");
  std::string logFile = folder.File("bench.log");
  std::string output;
};

TEST_F(CliSerial, EachJobTakesTheNextNumberIntoItsChipAndLog) {
  const std::string fingerprintWithout = [&] {
    EXPECT_EQ(Run({}), 0) << output;
    return output.substr(0, output.find('\n'));
  }();
  EXPECT_NE(output.find("Serial number 1000\n"), std::string::npos) << output;
  EXPECT_EQ(ChipNumber(1), 1000);

  EXPECT_EQ(Run({}), 0) << output;
  EXPECT_NE(output.find("Serial number 1001\n"), std::string::npos) << output;
  EXPECT_EQ(ChipNumber(1), 1001);
  // The fingerprint is the image's without its number, for every chip.
  EXPECT_EQ(output.substr(0, output.find('\n')), fingerprintWithout);

  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["serial"], 1000);
  EXPECT_EQ(lines[1]["serial"], 1001);
  EXPECT_EQ(lines[0]["sha256"], lines[1]["sha256"]);
  EXPECT_EQ(lines[0]["size"], 300);
}

TEST_F(CliSerial, AFailedChipsNumberIsNeverIssuedAgain) {
  EXPECT_EQ(Run({}, 1, "flip=0x11"), 1) << output;
  EXPECT_EQ(LogLines().back()["outcome"], "verify-false");
  EXPECT_EQ(LogLines().back()["first_difference"], 0x11);
  EXPECT_EQ(Run({}), 0) << output;
  EXPECT_EQ(ChipNumber(1), 1001);
}

TEST_F(CliSerial, ASeriesGivesEveryChipItsOwnNumber) {
  EXPECT_EQ(Run({"--series"}, 1, "", "\n\nq\n"), 0) << output;
  const std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u) << output;
  for (int chip = 0; chip < 3; ++chip) {
    EXPECT_EQ(lines[chip]["serial"], 1000 + chip);
    EXPECT_EQ(lines[chip]["chip"], chip + 1);
  }
  // One process, one virtual chip: it holds the last number.
  EXPECT_EQ(ChipNumber(1), 1002);
}

TEST_F(CliSerial, AGangTakesANumberPerAdapterInPortOrder) {
  EXPECT_EQ(Run({"--gang"}, 3), 0) << output;
  for (int adapter = 1; adapter <= 3; ++adapter) {
    const std::string id = "virtual-" + std::to_string(adapter);
    EXPECT_EQ(ChipNumber(adapter), 999 + adapter) << id;
    EXPECT_NE(output.find(id + "  Serial number " + std::to_string(999 + adapter)),
              std::string::npos)
        << output;
  }
  std::vector<json> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  for (const json& line : lines) {
    const int adapter = std::stoi(line["adapter"].get<std::string>().substr(8));
    EXPECT_EQ(line["serial"], 999 + adapter);
  }
  // The next set, in another run, goes on after the gang's numbers.
  EXPECT_EQ(Run({}), 0) << output;
  EXPECT_EQ(ChipNumber(1), 1003);
}

TEST_F(CliSerial, RefusedStoresSendNothing) {
  struct Case {
    const char* name;
    std::string store;
    const char* words;  // in the refusal's line
  };
  const Case cases[] = {
      {"unknown key", std::string(kStore) + "adress = 3\n", "adress"},
      {"place beyond any job",
       "address = 0xFFFFFFFFFFFF\nsize = 2\nformat = be\nfirst = 1\n"
       "last = 9\n",
       "place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStore(c.store);
    std::remove(Dump(1).c_str());
    EXPECT_EQ(Run({}), 2) << output;
    EXPECT_NE(output.find(c.words), std::string::npos) << output;
    EXPECT_NE(output.find("nothing was programmed"), std::string::npos) << output;
    EXPECT_TRUE(ChipUntouched(1));
    EXPECT_TRUE(LogLines().empty());
  }
  std::remove(storeFile.c_str());
  EXPECT_EQ(Run({}), 2) << output;
  EXPECT_TRUE(ChipUntouched(1));
}

TEST_F(CliSerial, AUsedUpRangeStopsTheSeriesBeforeTheNextChip) {
  WriteStore("address = 0x10\nsize = 4\nformat = le\nfirst = 7\nlast = 8\n");
  EXPECT_EQ(Run({"--series"}, 1, "", "\n\n\n"), 2) << output;
  EXPECT_NE(output.find("line-3.serial"), std::string::npos) << output;
  EXPECT_NE(output.find("2 chips"), std::string::npos) << output;
  EXPECT_EQ(LogLines().size(), 2u);
  EXPECT_EQ(ChipNumber(1), 8);
}

}  // namespace
