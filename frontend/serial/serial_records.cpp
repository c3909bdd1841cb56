/*
 * Builds the text lines that are appended to a store and recognises the time that closes each of
 * them. The two record builders and EndsInRecordTime share kTimeField, and kTimePattern mirrors
 * the format string in UtcTimeText. These must change together, or the reader would take whole
 * records for cut ones.
 */
#include "serial/serial_records.h"

#include <cctype>
#include <cstdio>

namespace varnel::serial {

namespace {

constexpr std::string_view kTimeField = " at=";
constexpr std::string_view kTimePattern = "dddd-dd-ddTdd:dd:ddZ";

std::string FieldValue(std::string_view value) {
  std::string text;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping `%` itself keeps the result unambiguous: "a b" becomes "a%20b", while a literal
    // "a%20b" becomes "a%2520b". The unsigned byte keeps UTF-8 bytes from comparing as negative
    // and being escaped.
    if (byte <= 0x20 || byte == 0x7F || c == '%' || c == '#') {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

std::string ReservationRecord(uint64_t number, std::string_view adapterId,
                              std::string_view imageSha256,
                              std::chrono::system_clock::time_point at) {
  return std::string(kReservedWord) + " " + std::to_string(number) +
         " adapter=" + FieldValue(adapterId) + " sha256=" + FieldValue(imageSha256) +
         std::string(kTimeField) + UtcTimeText(at) + "\n";
}

std::string EndRecord(uint64_t number, bool passed, std::chrono::system_clock::time_point at) {
  return std::string(passed ? kPassedWord : kFailedWord) + " " + std::to_string(number) +
         std::string(kTimeField) + UtcTimeText(at) + "\n";
}

// By <chrono>'s calendar rather than the C library's time functions, which differ between the
// platforms and are not all thread-safe.
std::string UtcTimeText(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  // Rounds down rather than towards zero, so that half a second before 1970 is 23:59:59 of the day
  // before and the time of day is never negative.
  const auto seconds = floor<std::chrono::seconds>(at);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{seconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

bool EndsInRecordTime(std::string_view line) {
  const size_t whole = kTimeField.size() + kTimePattern.size();
  // The length test comes first because the subtraction would wrap on a shorter line. `whole` is 4
  // + 20 = 24 characters.
  if (line.size() < whole || line.substr(line.size() - whole, kTimeField.size()) != kTimeField) {
    return false;
  }
  const std::string_view time = line.substr(line.size() - kTimePattern.size());
  // Only the shape is compared: `d` in the pattern takes any digit, every other character must
  // match exactly.
  for (size_t i = 0; i < kTimePattern.size(); ++i) {
    const bool fits = kTimePattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(time[i]))
                                             : time[i] == kTimePattern[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace varnel::serial
