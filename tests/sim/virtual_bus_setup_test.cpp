/*
 * Checks how the text that configures the virtual bus is parsed, with one table for accepted texts
 * and one for refused ones. ParseVirtualBusSetup either returns a setup, whose fields a check
 * function per case inspects, or nothing, in which case the error string must match the expected
 * message exactly. A new key or limit is covered by adding a row to the matching table.
 */
#include "virtual_bus_setup.h"

#include <gtest/gtest.h>

#include <functional>

namespace sim {
namespace {

TEST(VirtualBusSetup, KeysSetTheirFields) {
  struct Case {
    const char* text;
    // Gets the parsed setup only after the loop below has made sure that parsing succeeded.
    std::function<void(const VirtualBusSetup&)> check;
  };
  const Case cases[] = {
      {"",
       [](const VirtualBusSetup& s) {
         ASSERT_EQ(s.adapters.size(), 1u);
         EXPECT_EQ(s.adapters[0].commandReportLength, 65);
         // 2 << 20 is 2 MiB, or 2097152 bytes, the size an adapter has when no memory key applies
         // to it.
         EXPECT_EQ(s.adapters[0].config.memorySize, std::size_t{2} << 20);
         EXPECT_EQ(s.reportDelay.count(), 0);
       }},
      {"report-length=9,memory=0x800,delay-us",
       [](const VirtualBusSetup& s) {
         EXPECT_EQ(s.adapters[0].commandReportLength, 9);
         // The single key report-length sets both the command and the data length.
         EXPECT_EQ(s.adapters[0].dataReportLength, 9);
         EXPECT_EQ(s.adapters[0].config.memorySize, 0x800u);
         // delay-us without a value means 1000 microseconds.
         EXPECT_EQ(s.reportDelay.count(), 1000);
       }},
      {"command-report-length=5,data-report-length=33,memory=3M,delay-us=250",
       [](const VirtualBusSetup& s) {
         EXPECT_EQ(s.adapters[0].commandReportLength, 5);
         EXPECT_EQ(s.adapters[0].dataReportLength, 33);
         // The suffixes are binary: 3M is 3 * 1048576 bytes, and 4K further down is 4096.
         EXPECT_EQ(s.adapters[0].config.memorySize, std::size_t{3} << 20);
         EXPECT_EQ(s.reportDelay.count(), 250);
       }},
      {"memory=1G,unopenable",
       [](const VirtualBusSetup& s) {
         EXPECT_EQ(s.adapters[0].config.memorySize, std::size_t{1} << 30);
         EXPECT_FALSE(s.adapters[0].openable);
       }},
      {"flip=100,flip=7:0x80,stick=9:0xA5",
       [](const VirtualBusSetup& s) {
         const AdapterFaults& f = s.adapters[0].faults;
         // A repeated flip adds a cell instead of replacing the last one, and the cells keep the
         // order of the text.
         ASSERT_EQ(f.flippedCells.size(), 2u);
         EXPECT_EQ(f.flippedCells[0].offset, 100u);
         // A flip without a value after the colon inverts the lowest bit.
         EXPECT_EQ(f.flippedCells[0].value, 0x01);
         EXPECT_EQ(f.flippedCells[1].value, 0x80);
         ASSERT_EQ(f.stuckCells.size(), 1u);
         EXPECT_EQ(f.stuckCells[0].value, 0xA5);
       }},
      {"refuse-write=3,refuse-read=4,refuse-reset=5,short-read=6,unstored-packet=7,drop-after=0,"
       "faulty-chip=2,unplug-after-chip=3",
       [](const VirtualBusSetup& s) {
         const AdapterFaults& f = s.adapters[0].faults;
         EXPECT_EQ(f.faultyChip, 2u);
         EXPECT_EQ(f.unplugAfterChip, 3u);
         EXPECT_EQ(f.refusedWrite, 3u);
         EXPECT_EQ(f.refusedRead, 4u);
         EXPECT_EQ(f.refusedReset, 5u);
         EXPECT_EQ(f.shortRead, 6u);
         EXPECT_EQ(f.unstoredImagePacket, 7u);
         EXPECT_EQ(f.dropOffAfterReports, 0u);
       }},
      {"no-adapter,command-first,second-adapter,foreign-devices,fail-discovery=2,fail-discovery=4",
       [](const VirtualBusSetup& s) {
         ASSERT_EQ(s.adapters.size(), 2u);
         // With second-adapter, plain keys such as no-adapter act on the first adapter and leave
         // the second plugged in.
         EXPECT_FALSE(s.adapters[0].pluggedIn);
         EXPECT_TRUE(s.adapters[0].commandFirst);
         EXPECT_TRUE(s.adapters[1].pluggedIn);
         EXPECT_TRUE(s.foreignDevicesFirst);
         // Each fail-discovery adds one number to the list.
         EXPECT_EQ(s.failedDiscoveries, (std::vector<std::uint64_t>{2, 4}));
       }},
      {"memory-dump=/tmp/m.bin,protocol-log=/tmp/p.txt",
       [](const VirtualBusSetup& s) {
         EXPECT_EQ(s.adapters[0].memoryDumpPath, "/tmp/m.bin");
         EXPECT_EQ(s.adapters[0].protocolLogPath, "/tmp/p.txt");
       }},
      // Keys without @N hold for every adapter (the files for the first), KEY@N for adapter N.
      {"flip@2=100,adapters=4,report-length=33,memory-dump=/tmp/1.bin,memory-dump@3=/tmp/3.bin,"
       "no-adapter@4,stick@2=9:0xA5,memory@1=4K",
       [](const VirtualBusSetup& s) {
         // flip@2 stands before adapters=4 in the text and still finds its adapter, so the order
         // of these keys does not matter.
         ASSERT_EQ(s.adapters.size(), 4u);
         for (const AdapterSetup& adapter : s.adapters) EXPECT_EQ(adapter.dataReportLength, 33);
         // Adapter numbers start at 1 and the vector at 0, so memory@1 lands in adapters[0] while
         // adapters[1] keeps the default.
         EXPECT_EQ(s.adapters[0].config.memorySize, 4096u);
         EXPECT_EQ(s.adapters[1].config.memorySize, std::size_t{2} << 20);
         ASSERT_EQ(s.adapters[1].faults.flippedCells.size(), 1u);
         EXPECT_EQ(s.adapters[1].faults.flippedCells[0].offset, 100u);
         EXPECT_EQ(s.adapters[1].faults.stuckCells.size(), 1u);
         // The numbered keys must not leak into the other three adapters.
         for (std::size_t other : {0, 2, 3}) {
           EXPECT_TRUE(s.adapters[other].faults.flippedCells.empty());
           EXPECT_TRUE(s.adapters[other].faults.stuckCells.empty());
         }
         EXPECT_EQ(s.adapters[0].memoryDumpPath, "/tmp/1.bin");
         EXPECT_EQ(s.adapters[1].memoryDumpPath, "");
         EXPECT_EQ(s.adapters[2].memoryDumpPath, "/tmp/3.bin");
         EXPECT_TRUE(s.adapters[2].pluggedIn);
         EXPECT_FALSE(s.adapters[3].pluggedIn);
       }},
      // The second adapter of second-adapter stays fault-free, but can be named.
      {"second-adapter,refuse-read=2,refuse-write@2=3",
       [](const VirtualBusSetup& s) {
         ASSERT_EQ(s.adapters.size(), 2u);
         // The plain refuse-read reaches the first adapter only, unlike plain keys under
         // adapters=N, and refuse-write@2 reaches just the second.
         EXPECT_EQ(s.adapters[0].faults.refusedRead, 2u);
         EXPECT_EQ(s.adapters[0].faults.refusedWrite, 0u);
         EXPECT_EQ(s.adapters[1].faults.refusedRead, 0u);
         EXPECT_EQ(s.adapters[1].faults.refusedWrite, 3u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto setup = ParseVirtualBusSetup(c.text, error);
    // ASSERT has to stop here, because the next line dereferences the result. The parser's message
    // is printed to show why the text was refused.
    ASSERT_TRUE(setup) << error;
    c.check(*setup);
  }
}

TEST(VirtualBusSetup, BadTextIsRefusedWithTheReason) {
  // Several rows sit just past a limit: 65536 for a report length, 0x100 for a byte, 65 for the
  // number of adapters. Unlike flip, stick needs its value after the colon. A bad value is
  // reported under the bare key even when the text says memory@2, while a bad or missing adapter
  // number is reported with the key as written, such as flip@3.
  const std::pair<const char*, const char*> cases[] = {
      {"colour=blue", "unknown key 'colour'"},
      {"memory=0", "bad value '0' for 'memory'"},
      {"memory=2G", "bad value '2G' for 'memory'"},
      {"report-length=0", "bad value '0' for 'report-length'"},
      {"report-length=65536", "bad value '65536' for 'report-length'"},
      {"flip=1:0x100", "bad value '1:0x100' for 'flip'"},
      {"stick=5", "bad value '5' for 'stick'"},
      {"drop-after=-1", "bad value '-1' for 'drop-after'"},
      {"refuse-read=x", "bad value 'x' for 'refuse-read'"},
      {"no-adapter=yes", "bad value 'yes' for 'no-adapter'"},
      {"memory-dump=", "bad value '' for 'memory-dump'"},
      {"delay-us=99999999999999999999999", "bad value '99999999999999999999999' for 'delay-us'"},
      {"delay-us=1000001", "bad value '1000001' for 'delay-us'"},
      {"adapters=0", "bad value '0' for 'adapters'"},
      {"adapters=65", "bad value '65' for 'adapters'"},
      {"adapters=2,flip@3=1", "no adapter 3 for 'flip@3'"},
      {"flip@0=1", "bad adapter number in 'flip@0'"},
      {"flip@x=1", "bad adapter number in 'flip@x'"},
      {"delay-us@2=10", "'delay-us' is for the whole bus, not one adapter"},
      {"colour@2=blue", "unknown key 'colour'"},
      {"adapters=3,memory@2=0", "bad value '0' for 'memory'"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseVirtualBusSetup(text, error));
    // The whole message is compared, so a change of wording in the parser needs the same change in
    // this table.
    EXPECT_EQ(error, reason);
  }
}

}  // namespace
}  // namespace sim
