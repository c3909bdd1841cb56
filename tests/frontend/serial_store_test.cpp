/*
 * Checks how one process uses a store: how a number is laid out in bytes, which store texts are
 * refused and with what words, and how reservations and chips' ends get into the file and back
 * out. The tests write a store as plain text into a temporary folder, open it, act through Reserve
 * and RecordEnd, and then compare the store's status, the raw text of the file, or what a fresh
 * opening reads. Errors arrive as the string alternative of a variant, so a test looks at which
 * alternative is held before it takes the value. The expected line numbers and serial numbers
 * follow from the shared settings text, so a change there moves many of them.
 */
#include "serial/serial_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "os/locked_file.h"
#include "serial/serial_settings.h"
#include "temp_folder.h"

namespace varnel::serial {
namespace {

constexpr const char* kSettings =
    "# line 7, bench 2\n"
    "address = 0x100\n"
    "size = 4\n"
    "format = le\n"
    "first = 1000\n"
    "last = 1009\n";
// 64 characters is the length of a SHA-256 in hex. The tests look for this text unchanged in the
// reservation record.
const std::string kSha256(64, 'a');

// Reads in binary so that a comparison before and after is one of exact bytes. A file that cannot
// be opened gives an empty string, not a failure.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hands back the path that the folder gives for the file, which is also the prefix of the expected
// error messages.
std::string WriteText(const TempFolder& folder, const std::string& name, const std::string& text) {
  return folder.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// ASSERT macros need a function returning void, so a failed opening is recorded with its message
// and then thrown: there is no store to return, and the throw ends the test. The store is moved
// out of the variant.
SerialStore OpenOrFail(const std::string& file) {
  auto opened = SerialStore::Open(file);
  if (auto* error = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << *error;
    throw std::runtime_error(*error);
  }
  return std::get<SerialStore>(std::move(opened));
}

// Numbers come back in the order of the reservations. On an error the failure is recorded and the
// list is empty, so a caller that compares the result fails as well, while one that ignores it
// still has the failure reported.
std::vector<uint64_t> ReserveOrFail(SerialStore& store, const std::vector<std::string>& ids) {
  auto reserved = store.Reserve(ids, kSha256);
  if (auto* error = std::get_if<std::string>(&reserved)) {
    ADD_FAILURE() << *error;
    return {};
  }
  std::vector<uint64_t> numbers;
  for (const SerialReservation& reservation : std::get<0>(reserved)) {
    numbers.push_back(reservation.number);
  }
  return numbers;
}

struct BytesCase {
  SerialFormat format;
  unsigned size;
  uint64_t number;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Ascii(const std::string& text) {
  return {text.begin(), text.end()};
}

// Covers the byte orders, the padded text forms and the largest 64-bit number, also in fields
// wider than the number itself.
TEST(SerialBytes, LaysTheNumberOutInEveryFormatAndSize) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // A 64-bit number fills only eight of the 16 bytes; the rest must be zero. Little endian has
  // them at the end, and the reversed copy below has them in front for big endian.
  const std::vector<uint8_t> maxLe16{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0,    0,    0,    0,    0,    0,    0,    0};
  const std::vector<uint8_t> maxBe16(maxLe16.rbegin(), maxLe16.rend());
  // 1005 is 0x3ED, hence ED 03 00 00 as little endian in 4 bytes and 00 00 03 ED as big endian.
  // The text formats pad with zeros on the left to the full size: 1005 in 6 decimal digits is
  // 001005, and 0x2A in 8 hex digits is 0000002A, with capital letters.
  const BytesCase cases[] = {
      {SerialFormat::kLittleEndian, 1, 0xAB, {0xAB}},
      {SerialFormat::kBigEndian, 1, 0xAB, {0xAB}},
      {SerialFormat::kLittleEndian, 2, 0x1234, {0x34, 0x12}},
      {SerialFormat::kBigEndian, 2, 0x1234, {0x12, 0x34}},
      {SerialFormat::kLittleEndian, 4, 1005, {0xED, 0x03, 0, 0}},
      {SerialFormat::kBigEndian, 4, 1005, {0, 0, 0x03, 0xED}},
      {SerialFormat::kLittleEndian, 3, 0x010203, {0x03, 0x02, 0x01}},
      {SerialFormat::kBigEndian, 8, 0x0102030405060708, {1, 2, 3, 4, 5, 6, 7, 8}},
      {SerialFormat::kLittleEndian, 8, kMax, std::vector<uint8_t>(8, 0xFF)},
      {SerialFormat::kLittleEndian, 16, kMax, maxLe16},
      {SerialFormat::kBigEndian, 16, kMax, maxBe16},
      {SerialFormat::kDecimal, 1, 7, Ascii("7")},
      {SerialFormat::kDecimal, 6, 1005, Ascii("001005")},
      {SerialFormat::kDecimal, 3, 999, Ascii("999")},
      {SerialFormat::kDecimal, 16, 9999999999999999, Ascii("9999999999999999")},
      {SerialFormat::kHex, 2, 0xFF, Ascii("FF")},
      {SerialFormat::kHex, 4, 0xBEEF, Ascii("BEEF")},
      {SerialFormat::kHex, 8, 0x2A, Ascii("0000002A")},
      {SerialFormat::kHex, 16, kMax, Ascii("FFFFFFFFFFFFFFFF")},
      {SerialFormat::kHex, 16, 0, Ascii("0000000000000000")},
  };
  // Only format and size are set, so the expected bytes must follow from these two and the number.
  for (const BytesCase& c : cases) {
    SerialSettings settings;
    settings.format = c.format;
    settings.size = c.size;
    EXPECT_EQ(SerialBytes(settings, c.number), c.bytes)
        << SerialFormatName(c.format) << " size " << c.size << " number " << c.number;
  }
}

struct BadStoreCase {
  const char* name;
  // GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
  // dump the object's bytes.
  friend void PrintTo(const BadStoreCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::string error;  // after "STORE"
};

class BadStore : public testing::TestWithParam<BadStoreCase> {
 protected:
  TempFolder folder;
};

// Compares the whole message, not a part. An error tied to a line follows the path after a space,
// one about the store as a whole after a colon, which is why the expected texts carry their own
// separator.
TEST_P(BadStore, IsRefusedNamingTheLineOrKey) {
  const std::string file = WriteText(folder, "bench.serial", GetParam().text);
  auto opened = SerialStore::Open(file);
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened), file + GetParam().error);
}

const std::string kRange = "first = 1\nlast = 9\n";
// The limits are tested just beyond their edge: 18446744073709551616 is 2^64, one more than 64
// bits hold; three decimal digits end at 999, and two hex digits at 255, so 0x100 is refused and
// reported in decimal as 256. KeyTwice also lacks other keys, yet the repeated key is what gets
// named. The lambda at the end makes test names of the case names, which therefore have to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BadStore,
    testing::Values(
        BadStoreCase{"UnknownKey", "adress = 0\nsize = 4\nformat = le\n" + kRange,
                     " line 1: unknown key 'adress'"},
        BadStoreCase{"SizeTooLarge", "address = 0\nsize = 17\nformat = le\n" + kRange,
                     " line 2: bad value '17' for size (1 to 16)"},
        BadStoreCase{"SizeZero", "address = 0\nsize = 0\nformat = le\n" + kRange,
                     " line 2: bad value '0' for size (1 to 16)"},
        BadStoreCase{"UnknownFormat", "address = 0\nsize = 4\nformat = bcd\n" + kRange,
                     " line 3: bad value 'bcd' for format (le, be, dec or hex)"},
        BadStoreCase{"BadAddress", "address = 0x1G\nsize = 4\nformat = le\n" + kRange,
                     " line 1: bad value '0x1G' for address (a number, decimal or 0x hex)"},
        BadStoreCase{"NumberBeyond64Bits",
                     "address = 0\nsize = 4\nformat = le\nfirst = 18446744073709551616\n",
                     " line 4: bad value '18446744073709551616' for first (a number, decimal or "
                     "0x hex)"},
        BadStoreCase{"EmptyValue", "address =\nsize = 4\nformat = le\n" + kRange,
                     " line 1: bad value '' for address (a number, decimal or 0x hex)"},
        BadStoreCase{"StepZero", "address = 0\nsize = 4\nformat = le\n" + kRange + "step = 0\n",
                     " line 6: bad value '0' for step (a number of at least 1)"},
        BadStoreCase{"KeyTwice", "address = 0\nsize = 4\nsize = 2\n",
                     " line 3: key 'size' given again (first on line 2)"},
        BadStoreCase{"MissingKey", "address = 0\nsize = 4\nformat = le\nfirst = 1\n",
                     ": missing key 'last'"},
        BadStoreCase{"Empty", "", ": missing key 'address'"},
        BadStoreCase{"FirstAboveLast", "address = 0\nsize = 4\nformat = le\nfirst = 9\nlast = 1\n",
                     " line 5: last 1 is below first 9"},
        BadStoreCase{"LeByteTo300", "address = 0\nsize = 1\nformat = le\nfirst = 1\nlast = 300\n",
                     " line 5: last 300 does not fit in 1 byte as le (largest 255)"},
        BadStoreCase{"Dec3To1000", "address = 0\nsize = 3\nformat = dec\nfirst = 1\nlast = 1000\n",
                     " line 5: last 1000 does not fit in 3 bytes as dec (largest 999)"},
        BadStoreCase{"Hex2To0x100",
                     "address = 0\nsize = 2\nformat = hex\nfirst = 1\nlast = 0x100\n",
                     " line 5: last 256 does not fit in 2 bytes as hex (largest 255)"},
        BadStoreCase{"NeitherSettingNorRecord", "address = 0\nsize 4\n",
                     " line 2: neither a setting (key = value) nor a record"},
        BadStoreCase{"ReservedTwice",
                     std::string(kSettings) +
                         "reserved 1000 adapter=a sha256=b at=2026-12-18T10:00:00Z\n"
                         "reserved 1000 adapter=c sha256=b at=2026-12-18T10:00:01Z\n",
                     " line 8: 1000 reserved again (first on line 7)"},
        BadStoreCase{"WholeRecordWithoutNumber",
                     std::string(kSettings) + "passed x at=2026-12-18T10:00:00Z\n",
                     " line 7: a record without its number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A path with nothing there and a path that is a directory must both fail on opening. Only the
// start of the message is compared; rfind with position 0 matches at the very beginning or not at
// all.
TEST(SerialStoreOpen, NamesAStoreThatIsMissingOrNoFile) {
  TempFolder folder;
  for (const std::string& file : {folder.File("missing.serial"), folder.Path().string()}) {
    auto opened = SerialStore::Open(file);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << file;
    EXPECT_EQ(std::get<std::string>(opened).rfind(file + ": cannot open it: ", 0), 0u)
        << std::get<std::string>(opened);
  }
}

// The folder is declared first because the initialiser of file writes into it. Some tests point
// file at a store of their own.
class SerialStoreFile : public testing::Test {
 protected:
  TempFolder folder;
  std::string file = WriteText(folder, "bench.serial", kSettings);
};

TEST_F(SerialStoreFile, ReservesInOrderRecordsEndsAndReadsThemBack) {
  SerialStore store = OpenOrFail(file);
  EXPECT_EQ(store.Settings().address, 0x100u);
  EXPECT_EQ(ReserveOrFail(store, {"1-1.2", "1-1.3", "1-1.4"}),
            (std::vector<uint64_t>{1000, 1001, 1002}));
  EXPECT_EQ(store.RecordEnd(1000, true), std::nullopt);
  EXPECT_EQ(store.RecordEnd(1001, false), std::nullopt);
  EXPECT_EQ(ReserveOrFail(store, {"1-1.2"}), std::vector<uint64_t>{1003});

  // The leading newline in the search proves that the record starts its line. Only the first two
  // digits of the year are matched, since the rest of the time comes from the clock.
  const std::string text = Slurp(file);
  EXPECT_NE(text.find("\nreserved 1001 adapter=1-1.3 sha256=" + kSha256 + " at=20"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nfailed 1001 at=20"), std::string::npos) << text;

  // Read by a fresh opening, so the counts come from the file: four numbers are taken, next is
  // 1004 and 1004..1009 leaves 6. 1000 passed, 1001 failed, and 1002 and 1003 have no end yet.
  const SerialStatus status = OpenOrFail(file).Status();
  EXPECT_EQ(status.settings, store.Settings());
  EXPECT_EQ(status.next, 1004u);
  EXPECT_EQ(status.left, 6u);
  EXPECT_EQ(status.passed, 1u);
  EXPECT_EQ(status.failed, 1u);
  EXPECT_EQ(status.unfinished, 2u);

  // A number's end is recorded once, and only for a number the store gave out.
  EXPECT_EQ(store.RecordEnd(1000, false), file + ": 1000 is already recorded as passed");
  // 1009 lies inside the range but has not been handed out, so being in the range is not enough to
  // record an end.
  EXPECT_EQ(store.RecordEnd(1009, true), file + ": 1009 was never reserved in it");
}

// Both stores are opened before any number is taken. The second one still gets 1001, and the first
// then 1002, so Reserve has to go by the file as it is now and not by what Open read.
TEST_F(SerialStoreFile, NumbersOtherOpenersTookAreNeverGivenAgain) {
  SerialStore bench = OpenOrFail(file);
  SerialStore window = OpenOrFail(file);
  EXPECT_EQ(ReserveOrFail(bench, {"a"}), std::vector<uint64_t>{1000});
  EXPECT_EQ(ReserveOrFail(window, {"b"}), std::vector<uint64_t>{1001});
  EXPECT_EQ(ReserveOrFail(bench, {"a"}), std::vector<uint64_t>{1002});
}

TEST_F(SerialStoreFile, FollowsTheStepAndNeverGoesBelowTheHighestReserved) {
  // A number reserved by hand above the next one (and one below the range) moves the next past it.
  file = WriteText(folder, "step.serial",
                   std::string(kSettings) + "step = 3\n" +
                       "reserved 5 adapter=old sha256=x at=2025-01-01T00:00:00Z\n"
                       "reserved 1004 adapter=a sha256=x at=2026-12-18T10:00:00Z\n");
  SerialStore store = OpenOrFail(file);
  // With step 3 the range offers 1000, 1003, 1006 and 1009. The 1004 is not one of them, so the
  // next is the first of them above it, 1006.
  EXPECT_EQ(store.Status().next, 1006u);
  EXPECT_EQ(ReserveOrFail(store, {"a", "b"}), (std::vector<uint64_t>{1006, 1009}));
  auto usedUp = store.Reserve({"a"}, kSha256);
  ASSERT_TRUE(std::holds_alternative<std::string>(usedUp));
  // The three issued are 1004, 1006 and 1009; the 5 below the range is not counted.
  EXPECT_EQ(std::get<std::string>(usedUp), file + ": the range 1000..1009 is used up (3 issued)");
  EXPECT_EQ(OpenOrFail(file).Status().left, 0u);
}

TEST_F(SerialStoreFile, RefusesASetLargerThanWhatIsLeftWithoutReservingAny) {
  SerialStore store = OpenOrFail(file);
  // Takes 1000..1007 and leaves 1008 and 1009. The set of three is then refused as a whole: the
  // file must stay the same byte for byte, without two of the three reserved.
  ReserveOrFail(store, std::vector<std::string>(8, "a"));
  const std::string before = Slurp(file);
  auto tooMany = store.Reserve({"a", "b", "c"}, kSha256);
  ASSERT_TRUE(std::holds_alternative<std::string>(tooMany));
  EXPECT_EQ(std::get<std::string>(tooMany),
            file + ": the range 1000..1009 has 2 left for 3 chips (8 issued)");
  EXPECT_EQ(Slurp(file), before);
}

// What a crash can leave at the end: a record cut anywhere. The store still reads, no number
// that may have been given out comes again, and the next record starts on a line of its own.
TEST_F(SerialStoreFile, ACutLastRecordLeavesTheStoreReadableAndItsNumberTaken) {
  // The one whole record makes 1001 the next number unless the cut text names a higher one.
  const std::string whole = "reserved 1000 adapter=a sha256=x at=2026-12-18T10:00:00Z\n";
  struct CutCase {
    std::string cut;
    uint64_t next;
  };
  // A cut "reserved 1004" may have been given to a chip, so 1004 counts as taken and 1005 is next.
  // A cut "passed 1000" changes nothing: the number was taken already, and the end does not count
  // as recorded.
  const CutCase cases[] = {
      {"reserved 1004 adapter=b sha256=x at=2026-12-18T10:00", 1005},
      {"reserved 1004", 1005},
      {"reserved 10", 1001},  // the digits that reached the disk, below the highest whole one
      {"reser", 1001},
      {"reserved ", 1001},
      {"passed 1000 at=2026-12-18T10:0", 1001},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.cut);
    file = WriteText(folder, "cut.serial", kSettings + whole + c.cut);
    SerialStore store = OpenOrFail(file);
    EXPECT_EQ(store.Status().next, c.next);
    EXPECT_EQ(store.Status().passed, 0u);
    EXPECT_EQ(ReserveOrFail(store, {"c"}), std::vector<uint64_t>{c.next});
    const std::string text = Slurp(file);
    // The new record must begin with a line break that closes the cut line; without it the two
    // would run together into one.
    EXPECT_NE(text.find(c.cut + "\nreserved " + std::to_string(c.next) + " adapter=c "),
              std::string::npos)
        << text;
    // The cut text is now a line in the middle of the file, and it must still neither stop the
    // store from opening nor change the count.
    EXPECT_EQ(OpenOrFail(file).Status().next, c.next + 1);
  }
}

TEST_F(SerialStoreFile, RefusesToReserveUnderSettingsChangedSinceItWasRead) {
  SerialStore store = OpenOrFail(file);
  // The old text is read before the write replaces the file, so the only change is the added step.
  // The opened store still holds the settings without it, and Reserve has to notice the
  // difference.
  WriteText(folder, "bench.serial", Slurp(file) + "step = 2\n");
  auto reserved = store.Reserve({"a"}, kSha256);
  ASSERT_TRUE(std::holds_alternative<std::string>(reserved));
  EXPECT_EQ(std::get<std::string>(reserved),
            file + ": its settings were changed since it was read; start again");
}

// Holder and store live in the same process, so this holds only if the lock belongs to the opening
// of the file and not to the process.
TEST_F(SerialStoreFile, GivesUpOnALockHeldElsewhereAfterItsWait) {
  std::string error;
  const auto holder = LockedFile::Open(file, LockedFile::Access::kReadAndAppend, error);
  ASSERT_TRUE(holder) << error;
  // Opened before the lock is taken, so that Reserve is the call that meets it held.
  SerialStore store = OpenOrFail(file);
  ASSERT_TRUE(holder->Lock(std::chrono::milliseconds(0), error)) << error;
  store.SetLockWait(std::chrono::milliseconds(200));
  auto reserved = store.Reserve({"a"}, kSha256);
  ASSERT_TRUE(std::holds_alternative<std::string>(reserved));
  EXPECT_EQ(std::get<std::string>(reserved).rfind(file + ": cannot lock it: ", 0), 0u)
      << std::get<std::string>(reserved);
  holder->Unlock();
  // The same store works again once the lock is free, and gets 1000: the attempt that gave up took
  // no number.
  EXPECT_EQ(ReserveOrFail(store, {"a"}), std::vector<uint64_t>{1000});
}

TEST_F(SerialStoreFile, ReservesNothingInAStoreItCannotWrite) {
  // Opened while the file can still be written, so the refusal has to come from Reserve.
  SerialStore store = OpenOrFail(file);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // A privileged user can write despite the permissions, and the refusal could not be provoked
  // then. Opening to append tries this without changing the content; write permission is put back
  // before the skip.
  if (std::ofstream(file, std::ios::app)) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    GTEST_SKIP() << "this user writes read-only files";
  }
  auto reserved = store.Reserve({"a"}, kSha256);
  ASSERT_TRUE(std::holds_alternative<std::string>(reserved));
  EXPECT_EQ(std::get<std::string>(reserved).rfind(file + ": cannot open it for writing: ", 0), 0u)
      << std::get<std::string>(reserved);
  // A store that can only be read still opens, and its next number shows that nothing was taken.
  EXPECT_EQ(OpenOrFail(file).Status().next, 1000u);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace varnel::serial
