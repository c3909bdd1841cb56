/*
 * Parses a store's text into settings and a ledger. ReadSerialStore splits the text into lines and
 * hands them in order to a StoreReader, which sorts each into comment, record, setting or the
 * remains of a cut record. The first error ends the reading. Checks that need several settings
 * wait for Finish, because the keys may come in any order.
 */
#include "serial/serial_store_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>

#include "printable_text.h"
#include "serial/serial_records.h"

namespace varnel::serial {

namespace {

// Decides both which keys are known and which missing one is reported first.
constexpr std::array<std::string_view, 6> kKeys{"address", "size", "format",
                                                "first",   "last", "step"};
constexpr std::array<std::string_view, 3> kRecordWords{kReservedWord, kPassedWord, kFailedWord};

std::string_view Trimmed(std::string_view text) {
  // Taking `\r` as blank lets a file with Windows line ends read the same; it would otherwise stay
  // attached to values and to a record's closing time.
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Decimal, or hex after 0x; none for anything else or a number beyond 64 bits.
std::optional<uint64_t> NumberFrom(std::string_view text) {
  unsigned base = 10;
  // A bare "0x" is too short for this branch and fails below at the `x`. A leading zero alone does
  // not change the base: "010" is ten.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t number = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tests before multiplying, so the largest uint64, 18446744073709551615, is accepted and the
    // same number ending in 6 is refused instead of wrapping.
    if (number > (std::numeric_limits<uint64_t>::max() - digit) / base) return std::nullopt;
    number = number * base + digit;
  }
  return number;
}

// Collects one store's contents line by line. ReadLine must see every line before Finish is
// called, as Finish judges the settings as a whole. lines_ and reservations_ remember where things
// were first given, to catch repeats and to name the earlier line.
class StoreReader {
 public:
  explicit StoreReader(const std::string& storeName) : store_(PrintableText(storeName)) {}

  // Empty when the line is fine; else what is wrong with it.
  std::string ReadLine(std::string_view line, size_t lineNumber) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') return {};
    const std::string_view word = text.substr(0, text.find_first_of(" \t="));
    // Records are tried before settings because a record's fields contain `=` too. A record word
    // directly followed by `=`, as in "passed=1", goes to ReadSetting and is refused as an unknown
    // key.
    for (const std::string_view recordWord : kRecordWords) {
      if (word == recordWord && word.size() < text.size() && text[word.size()] != '=') {
        return ReadRecord(word, text, lineNumber);
      }
    }
    if (text.find('=') != std::string_view::npos) return ReadSetting(text, lineNumber);
    // What is left of a record that a crash cut in its first word.
    for (const std::string_view recordWord : kRecordWords) {
      // "res" or a lone "passed" gets here. It carries no number, so nothing is lost by skipping
      // it. A text longer than the record word never matches.
      if (recordWord.substr(0, text.size()) == text) return {};
    }
    return At(lineNumber) + "neither a setting (key = value) nor a record";
  }

  std::variant<SerialStoreContents, std::string> Finish() {
    for (const std::string_view key : kKeys) {
      // Only step may be left out; it then keeps its default of 1.
      if (key != "step" && !lines_.count(key)) {
        return store_ + ": missing key '" + std::string(key) + "'";
      }
    }
    const SerialSettings& settings = contents_.settings;
    // The ledger subtracts first from last without a sign, so a reversed range would wrap into a
    // huge one. The key check above ensures that lines_ has an entry for last.
    if (settings.first > settings.last) {
      return At(lines_["last"]) + "last " + std::to_string(settings.last) + " is below first " +
             std::to_string(settings.first);
    }
    // This is what lets SerialBytes drop excess digits without harm: two binary bytes hold at most
    // 65535, so a last of 70000 is refused here. Checking last is enough, as no issued number
    // exceeds it.
    const uint64_t largest = LargestSerial(settings.size, settings.format);
    if (settings.last > largest) {
      return At(lines_["last"]) + "last " + std::to_string(settings.last) + " does not fit in " +
             std::to_string(settings.size) + (settings.size == 1 ? " byte" : " bytes") + " as " +
             std::string(SerialFormatName(settings.format)) + " (largest " +
             std::to_string(largest) + ")";
    }
    return contents_;
  }

 private:
  std::string At(size_t lineNumber) const {
    return store_ + " line " + std::to_string(lineNumber) + ": ";
  }

  std::string ReadSetting(std::string_view text, size_t lineNumber) {
    const size_t equals = text.find('=');
    const std::string_view key = Trimmed(text.substr(0, equals));
    std::string_view value = text.substr(equals + 1);
    // Cuts a trailing comment before trimming, so "size = 4 # bytes" gives "4".
    value = Trimmed(value.substr(0, value.find('#')));
    const std::string keyText(key);
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
      return At(lineNumber) + "unknown key '" + PrintableText(keyText) + "'";
    }
    // A repeated key is refused even with the same value, so neither line silently wins.
    if (const auto earlier = lines_.find(keyText); earlier != lines_.end()) {
      return At(lineNumber) + "key '" + keyText + "' given again (first on line " +
             std::to_string(earlier->second) + ")";
    }
    lines_[keyText] = lineNumber;
    // SetValue returns what the key would accept, which becomes the bracketed part of the message.
    const std::string wanted = SetValue(key, value);
    if (wanted.empty()) return {};
    return At(lineNumber) + "bad value '" + PrintableText(std::string(value)) + "' for " + keyText +
           " (" + wanted + ")";
  }

  // Empty when `value` is one the key takes; else what it takes.
  std::string SetValue(std::string_view key, std::string_view value) {
    SerialSettings& settings = contents_.settings;
    if (key == "format") {
      const std::optional<SerialFormat> format = SerialFormatNamed(value);
      if (!format) return "le, be, dec or hex";
      settings.format = *format;
      return {};
    }
    // Parsed once for all the numeric keys. A failure is reported inside each branch so that size
    // and step can name their own limits.
    const std::optional<uint64_t> number = NumberFrom(value);
    if (key == "size") {
      if (!number || *number < 1 || *number > kMaxSerialSize) return "1 to 16";
      settings.size = static_cast<unsigned>(*number);
    } else if (key == "step") {
      // A step of 0 would make the ledger divide by zero.
      if (!number || *number == 0) return "a number of at least 1";
      settings.step = *number;
    } else if (!number) {
      return "a number, decimal or 0x hex";
    } else if (key == "address") {
      settings.address = *number;
    } else if (key == "first") {
      settings.first = *number;
    } else {
      // Only last remains here, since ReadSetting has already refused unknown keys. A key added to
      // kKeys needs its own branch above, or its value would land in last.
      settings.last = *number;
    }
    return {};
  }

  std::string ReadRecord(std::string_view word, std::string_view text, size_t lineNumber) {
    const std::string_view rest = Trimmed(text.substr(word.size()));
    const std::string_view numberText = rest.substr(0, rest.find_first_of(" \t"));
    // Records are written in decimal: a leading 0x is no number of theirs.
    const bool decimal = numberText.find_first_not_of("0123456789") == std::string_view::npos;
    const std::optional<uint64_t> parsed = decimal ? NumberFrom(numberText) : std::nullopt;
    const bool whole = EndsInRecordTime(text);
    // Tells damage from a crash: a whole record must have a readable number, so "passed x at=..."
    // with a complete time is an error, while "reserved" followed by a cut or missing number is
    // skipped.
    if (!parsed) return whole ? At(lineNumber) + "a record without its number" : std::string();
    const uint64_t number = *parsed;
    if (!whole) {
      // A cut number is deliberately kept out of reservations_. If the record for 10 was cut to
      // "reserved 1" after a whole one for 1, this insert changes nothing and no repeat is
      // reported; 10 reached no chip and can be issued next.
      if (word == kReservedWord) contents_.ledger.reserved.insert(number);
      return {};
    }
    if (word != kReservedWord) {
      // emplace keeps the first end if the text holds several for one number. Whether the number
      // was reserved is not checked here; RecordEnd checks that before it writes.
      contents_.ledger.passed.emplace(number, word == kPassedWord);
      return {};
    }
    // Two whole reservations of one number mean that two chips may carry it, so the store is
    // refused rather than read on.
    if (const auto earlier = reservations_.find(number); earlier != reservations_.end()) {
      return At(lineNumber) + std::to_string(number) + " reserved again (first on line " +
             std::to_string(earlier->second) + ")";
    }
    reservations_[number] = lineNumber;
    contents_.ledger.reserved.insert(number);
    return {};
  }

  std::string store_;
  SerialStoreContents contents_;
  std::map<std::string, size_t, std::less<>> lines_;  // the line of each key given
  std::map<uint64_t, size_t> reservations_;           // the line of each whole reservation
};

}  // namespace

std::variant<SerialStoreContents, std::string> ReadSerialStore(const std::string& storeName,
                                                               std::string_view text) {
  StoreReader reader(storeName);
  size_t lineNumber = 1;
  for (size_t begin = 0; begin < text.size(); ++lineNumber) {
    // The last line may lack its line end; it then runs to the end of the text, and begin moves
    // past the end to stop the loop. Blank lines are counted too, so the numbers in messages match
    // an editor's.
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::string error = reader.ReadLine(text.substr(begin, end - begin), lineNumber);
    if (!error.empty()) return error;
    begin = end + 1;
  }
  // An empty text reaches this directly and is refused for its missing address.
  return reader.Finish();
}

}  // namespace varnel::serial
