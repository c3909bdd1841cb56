/*
 * Drives the adapter emulator report by report and checks its memory, its list of received
 * commands and its protocol log. Host turns packets into headers and reports, CommandPacket builds
 * the command packets, and ProgramJob and ReadBack chain them into a whole job. The tests cover
 * clean round trips, protocol errors, and faults set through SetFaults before the traffic starts.
 * An empty log is the sign that the emulator found nothing wrong with the framing.
 */
#include "adapter_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Plays the link library's side of the framing with given output report lengths.
class Host {
 public:
  // Both lengths count the report id byte, so 65 carries 64 bytes of payload. They must be at
  // least 2, because Reports advances by length - 1.
  Host(AdapterEmulator& adapter, std::size_t commandLength = 65, std::size_t dataLength = 65)
      : adapter_(adapter), commandLength_(commandLength), dataLength_(dataLength) {}

  // high and low form the announced length, high byte first. The default 0x00, 0x40 announces 64
  // bytes, one packet.
  bool Header(std::uint8_t command, std::uint8_t high = 0, std::uint8_t low = 0x40) {
    const Bytes header = {0x55, 0x53, 0x42, 0x43, high, low, command, 0};
    return Reports(header, commandLength_, &AdapterEmulator::OnCommandReport);
  }
  bool Reset() { return Header(4, 0, 0); }
  bool Write(const Packet& packet) {
    // When the header is refused, && stops here and no data report is sent.
    return Header(2) && Reports(Bytes(packet.begin(), packet.end()), dataLength_,
                                &AdapterEmulator::OnDataReport);
  }
  // The packet read, or nothing when the read failed or came short.
  std::optional<Packet> Read() {
    if (!Header(1)) return std::nullopt;
    std::array<std::uint8_t, 65> report{};
    // A short answer counts as a failure as a whole. Byte 0 is the report id and is left out of
    // the packet below.
    if (adapter_.OnFeatureRead(report.data(), report.size()) != report.size()) return std::nullopt;
    Packet packet;
    std::copy(report.begin() + 1, report.end(), packet.begin());
    return packet;
  }

 private:
  // Splits the bytes over as many reports as needed and stops at the first one refused. With
  // length 5 the 8-byte header takes two reports of 4 bytes; with length 2 a 64-byte packet takes
  // 64 reports. The member pointer lets one loop serve both the command and the data channel.
  bool Reports(const Bytes& bytes, std::size_t length,
               bool (AdapterEmulator::*deliver)(const std::uint8_t*, std::size_t)) {
    for (std::size_t at = 0; at < bytes.size(); at += length - 1) {
      // A fresh zeroed report each time keeps the id at 0 and pads a short last piece with zeros,
      // which the emulator accepts after a header while it logs a non-zero tail.
      Bytes report(length, 0);
      std::copy_n(bytes.begin() + at, std::min(length - 1, bytes.size() - at), report.begin() + 1);
      if (!(adapter_.*deliver)(report.data(), report.size())) return false;
    }
    return true;
  }

  AdapterEmulator& adapter_;
  std::size_t commandLength_;
  std::size_t dataLength_;
};

// The command word goes out high byte first, the count word low byte first: 0x30200000 becomes 30
// 20 00 00, and a count of 15 becomes 0F 00 00 00. Everything else stays 0xFF, including bytes 4
// to 7 when no count is given, because the emulator logs any other fill.
Packet CommandPacket(std::uint32_t bigEndianWord, std::optional<std::uint32_t> countWord = {}) {
  Packet packet;
  packet.fill(0xFF);
  for (int i = 0; i < 4; ++i) packet[i] = static_cast<std::uint8_t>(bigEndianWord >> (24 - 8 * i));
  if (countWord) {
    for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<std::uint8_t>(*countWord >> (8 * i));
  }
  return packet;
}

// Bytes 64 places apart differ, since 64 * 7 leaves 192 modulo 256, so a lost or swapped packet
// shows up in a comparison.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// Rounds up to whole words: 5 bytes make 2 words, 65 bytes make 17.
std::uint32_t WordCount(std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + 3) / 4);
}

// The packets of one whole job, as the front end sends them, for an image at address 0.
void ProgramJob(Host& host, const Bytes& image) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(host.Reset());
  // The word 0 is also that of the read command. The count of all ones is what makes this packet a
  // lead-in.
  ASSERT_TRUE(host.Write(CommandPacket(0, 0xFFFFFFFF)));  // lead-in
  ASSERT_TRUE(host.Write(CommandPacket(0x30200000)));
  ASSERT_TRUE(host.Write(CommandPacket(0x20000000)));
  ASSERT_TRUE(host.Write(CommandPacket(0x30200000)));
  ASSERT_TRUE(host.Reset());
  // The count field holds the words less one: 200 bytes are 50 words, sent as 49.
  ASSERT_TRUE(host.Write(CommandPacket(0x10000000, WordCount(image.size()) - 1)));
  for (std::size_t at = 0; at < image.size(); at += kPacketSize) {
    Packet packet;
    // The last packet is filled up with 0xFF, since the emulator logs other values after the
    // announced words.
    packet.fill(0xFF);
    std::copy_n(image.begin() + at, std::min(kPacketSize, image.size() - at), packet.begin());
    ASSERT_TRUE(host.Write(packet));
  }
  ASSERT_TRUE(host.Reset());
}

// Read command plus every packet it announces; the bytes read back.
Bytes ReadBack(Host& host, std::uint32_t words) {
  // EXPECT is used because ASSERT does not compile in a function that returns a value. The count
  // is again sent less one.
  EXPECT_TRUE(host.Write(CommandPacket(0, words - 1)));
  Bytes bytes;
  // Rounds up to whole packets: 17 words are 68 bytes and need two. The result therefore also
  // holds the bytes after the last announced word.
  for (std::size_t packets = (std::size_t{words} * 4 + 63) / 64; packets > 0; --packets) {
    const auto packet = host.Read();
    // A failed read leaves the result shorter than announced, which the caller can tell from its
    // size.
    if (!packet) break;
    bytes.insert(bytes.end(), packet->begin(), packet->end());
  }
  return bytes;
}

// Report lengths as Host takes them, with the id byte included.
struct Lengths {
  std::size_t command;
  std::size_t data;
};

// Each pair of report lengths meets each image size, 25 combinations in all.
class RoundTrip : public ::testing::TestWithParam<std::tuple<Lengths, std::size_t>> {};

TEST_P(RoundTrip, StoresTheAnnouncedWordsAndReadsThemBack) {
  const auto [lengths, imageSize] = GetParam();
  AdapterEmulator adapter({.memorySize = 8192});
  Host host(adapter, lengths.command, lengths.data);
  const Bytes image = Pattern(imageSize);
  ProgramJob(host, image);

  // The words announced are stored: the image, then fill up to the word's end; nothing after.
  const std::size_t stored = WordCount(imageSize) * 4;
  const auto memory = adapter.Memory().Bytes();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), memory.begin()));
  // The check starts right after the image, so it covers both the stored fill and the memory never
  // written. For 5 bytes, offsets 5 to 7 are fill and the rest from 8 on is still erased.
  EXPECT_TRUE(std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(imageSize), memory.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));

  const Bytes back = ReadBack(host, WordCount(imageSize));
  // Reads come in whole packets: an image of 65 bytes stores 68 and reads back 128.
  ASSERT_EQ(back.size(), (stored + 63) / 64 * 64);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
  ASSERT_TRUE(host.Write(CommandPacket(0x80000000)));

  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
  // Resets and image packets do not appear among the commands. The parameter 32 is the 0x20 in
  // 0x30200000, and the word counts are the real ones, not the values less one that were sent.
  const std::vector<ReceivedCommand> expected = {
      {CommandKind::kLeadIn},
      {.kind = CommandKind::kCommand3, .parameter = 32},
      {CommandKind::kCommand2},
      {.kind = CommandKind::kCommand3, .parameter = 32},
      {.kind = CommandKind::kProgram, .wordCount = WordCount(imageSize)},
      {.kind = CommandKind::kRead, .wordCount = WordCount(imageSize)},
      {CommandKind::kFinish}};
  EXPECT_EQ(adapter.Commands(), expected);
}

// Length 64 leaves 63 bytes of payload, so a packet needs a second report for its last byte. The
// pair 5 and 2 splits the header as well and uses different lengths on the two channels.
INSTANTIATE_TEST_SUITE_P(ReportLengthsAndSizes, RoundTrip,
                         ::testing::Combine(::testing::Values(Lengths{65, 65}, Lengths{64, 64},
                                                              Lengths{33, 33}, Lengths{9, 9},
                                                              Lengths{5, 2}),
                                            ::testing::Values(1, 5, 64, 65, 4096)));

TEST(AdapterEmulator, ProgramHeaderWithCountZeroExpectsNoData) {
  AdapterEmulator adapter({.memorySize = 4096});
  Host host(adapter);
  // Zero words less one wraps to 0xFFFFFFFF, so the packet after it must be taken as a command.
  ASSERT_TRUE(host.Write(CommandPacket(0x10000000, 0xFFFFFFFF)));
  ASSERT_TRUE(host.Write(CommandPacket(0x80000000)));  // a command again, not image data
  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
  EXPECT_EQ(adapter.Commands().back().kind, CommandKind::kFinish);
  EXPECT_EQ(adapter.Memory().Bytes()[0], 0xFF);
}

TEST(AdapterEmulator, WordAddressPlacesTheImage) {
  AdapterEmulator adapter({.memorySize = 4096});
  Host host(adapter);
  // The address counts words and sits three bits up in the command word. Word 16 is byte 64, where
  // the data is looked for below.
  ASSERT_TRUE(host.Write(CommandPacket(0x10000000 | (16 << 3), 0)));  // one word at word 16
  Packet data;
  data.fill(0xFF);
  std::copy_n(Pattern(4).begin(), 4, data.begin());
  ASSERT_TRUE(host.Write(data));
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4, adapter.Memory().Bytes().begin() + 64));
  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
}

// Each case feeds something the adapter cannot take; the error is logged, and a whole job run
// right after it still works.
struct ProtocolErrorCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*feed)(AdapterEmulator&, Host&);
};

const ProtocolErrorCase kProtocolErrors[] = {
    {"report id not 0",
     [](AdapterEmulator& a, Host&) {
       Bytes report(65, 0);
       report[0] = 1;
       a.OnCommandReport(report.data(), report.size());
     }},
    {"not a header",
     [](AdapterEmulator& a, Host&) {
       Bytes report(65, 0);
       report[1] = 0x12;
       a.OnCommandReport(report.data(), report.size());
     }},
    {"write header announcing 65 bytes", [](AdapterEmulator&, Host& h) { h.Header(2, 0, 65); }},
    {"unknown header command", [](AdapterEmulator&, Host& h) { h.Header(3); }},
    {"non-zero tail after the header",
     [](AdapterEmulator& a, Host&) {
       // The id, the 8 header bytes and one stray 0xAA.
       Bytes report = {0, 0x55, 0x53, 0x42, 0x43, 0, 0, 4, 0, 0xAA};
       a.OnCommandReport(report.data(), report.size());
     }},
    {"data without a write header",
     [](AdapterEmulator& a, Host&) {
       Bytes report(65, 0);
       a.OnDataReport(report.data(), report.size());
     }},
    {"feature read without a read header",
     [](AdapterEmulator& a, Host&) {
       Bytes report(65, 0);
       EXPECT_EQ(a.OnFeatureRead(report.data(), report.size()), 0u);
     }},
    {"read header but no read command", [](AdapterEmulator&, Host& h) { EXPECT_FALSE(h.Read()); }},
    {"write cut short by the next header",
     [](AdapterEmulator& a, Host& h) {
       h.Header(2);
       // 33 bytes carry 32 of the 64 announced, so the header of the next Write arrives while half
       // the packet is still due.
       Bytes report(33, 0);
       a.OnDataReport(report.data(), report.size());
       h.Write(CommandPacket(0x20000000));
     }},
    {"unknown opcode", [](AdapterEmulator&, Host& h) { h.Write(CommandPacket(0x50000000)); }},
    {"command fill not FF",
     [](AdapterEmulator&, Host& h) {
       Packet packet = CommandPacket(0x20000000);
       packet[10] = 0;
       h.Write(packet);
     }},
    {"image fill not FF",
     [](AdapterEmulator&, Host& h) {
       // Count 0 announces one word, so the last 60 bytes of the packet are fill, and here they
       // are zeros.
       h.Write(CommandPacket(0x10000000, 0));
       Packet data{};
       h.Write(data);
     }},
    {"program past the end of memory",
     [](AdapterEmulator&, Host& h) {
       // 4096 bytes hold 1024 words, and a count of 1024 announces 1025. Those 4100 bytes take the
       // 65 packets sent below.
       h.Write(CommandPacket(0x10000000, 1024));
       for (int i = 0; i < 65; ++i)
         h.Write(Pattern(64).size() ? CommandPacket(0xFFFFFFFF) : Packet{});
     }},
    {"read past the end of memory",
     [](AdapterEmulator&, Host& h) {
       h.Write(CommandPacket(0, 4096));
       EXPECT_FALSE(h.Read());
     }},
    {"reading more packets than announced",
     [](AdapterEmulator&, Host& h) {
       // One word is announced and fits in one packet, so the second read has nothing left to
       // fetch.
       h.Write(CommandPacket(0, 0));
       EXPECT_TRUE(h.Read());
       EXPECT_FALSE(h.Read());
     }},
    {"reset in the middle of a program pass",
     [](AdapterEmulator&, Host& h) {
       // 32 words need two packets, and the reset comes after the first. The 0xFFFFFFFF packet is
       // all 0xFF and counts as image data here, not as a command.
       h.Write(CommandPacket(0x10000000, 31));
       h.Write(CommandPacket(0xFFFFFFFF));
       h.Reset();
     }},
};

TEST(AdapterEmulator, ProtocolErrorsAreLoggedAndTheAdapterStaysUsable) {
  for (const ProtocolErrorCase& error : kProtocolErrors) {
    SCOPED_TRACE(error.name);
    // A new adapter for each case keeps one error from hiding or causing another.
    AdapterEmulator adapter({.memorySize = 4096});
    Host host(adapter);
    error.feed(adapter, host);
    EXPECT_FALSE(adapter.Log().Empty());
    // Cleared so that the last check speaks only of the job that follows.
    adapter.Log().Clear();

    const Bytes image = Pattern(200);
    ProgramJob(host, image);
    const Bytes back = ReadBack(host, WordCount(image.size()));
    EXPECT_TRUE(back.size() >= image.size() &&
                std::equal(image.begin(), image.end(), back.begin()));
    EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
  }
}

TEST(AdapterEmulator, MemoryFaultsShowInMemoryAndReadBack) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  faults.flippedCells = {{10, 0x01}};
  faults.stuckCells = {{20, 0x5A}};
  adapter.SetFaults(faults);
  Host host(adapter);
  const Bytes image = Pattern(64);
  ProgramJob(host, image);
  const Bytes back = ReadBack(host, 16);
  // The same checks run on the bytes read back and on the memory itself, so a fault that showed in
  // just one of them would fail.
  for (const std::span<const std::uint8_t> bytes :
       {std::span<const std::uint8_t>(back), adapter.Memory().Bytes().first(64)}) {
    EXPECT_EQ(bytes[10], image[10] ^ 0x01);
    EXPECT_EQ(bytes[20], 0x5A);
    // Exactly two bytes may differ. The stuck cell does count as a difference, since the image has
    // 0x8F at offset 20 and not 0x5A.
    EXPECT_EQ(std::count_if(bytes.begin(), bytes.begin() + 64,
                            [&, i = 0](std::uint8_t b) mutable { return b != image[i++]; }),
              2);
  }
}

TEST(AdapterEmulator, UnstoredImagePacketIsAcceptedButLeavesMemoryErased) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  // Image packets count from 1, so the second one covers bytes 64 to 127.
  faults.unstoredImagePacket = 2;
  adapter.SetFaults(faults);
  Host host(adapter);
  const Bytes image = Pattern(192);
  ProgramJob(host, image);
  const auto memory = adapter.Memory().Bytes();
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 64, memory.begin()));
  EXPECT_TRUE(std::all_of(memory.begin() + 64, memory.begin() + 128,
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::equal(image.begin() + 128, image.end(), memory.begin() + 128));
  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
}

TEST(AdapterEmulator, RefusedTransfersFailAndARetrySucceeds) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  // Counted from 1 over all packets written: the program command is the first, the data packet the
  // second. Each refusal happens once, so the retry goes through.
  faults.refusedWrite = 2;
  faults.refusedRead = 1;
  faults.refusedReset = 1;
  adapter.SetFaults(faults);
  Host host(adapter);
  EXPECT_FALSE(host.Reset());
  EXPECT_TRUE(host.Reset());
  EXPECT_TRUE(host.Write(CommandPacket(0x10000000, 15)));
  const Packet data = CommandPacket(0x01020304);
  EXPECT_FALSE(host.Write(data));
  // The pass announced 16 words, one packet. Had the refused try counted as data, this packet
  // would be taken for a command and logged.
  EXPECT_TRUE(host.Write(data));  // the same packet again
  EXPECT_TRUE(host.Write(CommandPacket(0, 15)));
  EXPECT_FALSE(host.Read());
  EXPECT_EQ(host.Read(), data);  // the refused read consumed nothing
  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
}

TEST(AdapterEmulator, ShortFeatureReadAnswersFewerBytes) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  faults.shortRead = 1;
  faults.shortReadLength = 33;
  adapter.SetFaults(faults);
  Host host(adapter);
  // 32 words make two packets, so there is still one to fetch after the short read.
  ASSERT_TRUE(host.Write(CommandPacket(0, 31)));
  // The header is sent by hand because Host::Read reports a short answer as nothing and hides its
  // length.
  ASSERT_TRUE(host.Header(1));
  std::array<std::uint8_t, 65> report{};
  EXPECT_EQ(adapter.OnFeatureRead(report.data(), report.size()), 33u);
  EXPECT_TRUE(host.Read());  // the next read is whole again
}

TEST(AdapterEmulator, DropsOffTheBusAfterNReports) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  faults.dropOffAfterReports = 3;
  adapter.SetFaults(faults);
  Host host(adapter);
  EXPECT_TRUE(host.Write(CommandPacket(0x20000000)));  // reports 1 and 2
  EXPECT_TRUE(host.Reset());                           // report 3
  EXPECT_FALSE(host.Reset());
  EXPECT_FALSE(adapter.IsPluggedIn());
  std::array<std::uint8_t, 65> report{};
  EXPECT_FALSE(adapter.OnDataReport(report.data(), report.size()));
  EXPECT_EQ(adapter.OnFeatureRead(report.data(), report.size()), 0u);

  adapter.PlugIn();
  EXPECT_TRUE(host.Write(CommandPacket(0x20000000)));
}

}  // namespace
// The finish command ends one chip and starts the count for the next. The flipped cell shows on
// chip 2 alone, and the adapter leaves the bus only once the third finish has been accepted, which
// is why it must still be plugged in just before that write.
TEST(AdapterEmulator, SeriesFaultsHitOneChipOfAProcess) {
  AdapterEmulator adapter({.memorySize = 4096});
  AdapterFaults faults;
  faults.flippedCells = {{10, 0x01}};
  faults.faultyChip = 2;
  faults.unplugAfterChip = 3;
  adapter.SetFaults(faults);
  Host host(adapter);
  const Bytes image = Pattern(64);
  for (int chip = 1; chip <= 3; ++chip) {
    SCOPED_TRACE(chip);
    ProgramJob(host, image);
    const Bytes back = ReadBack(host, 16);
    EXPECT_EQ(back[10], chip == 2 ? image[10] ^ 0x01 : image[10]);
    EXPECT_TRUE(adapter.IsPluggedIn());
    EXPECT_TRUE(host.Write(CommandPacket(0x80000000)));  // finish
  }
  EXPECT_FALSE(adapter.IsPluggedIn());
  EXPECT_TRUE(adapter.Log().Empty()) << adapter.Log().Text();
}

}  // namespace sim
