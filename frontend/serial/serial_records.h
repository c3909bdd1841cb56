#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::serial {

// The records the programs append below a store's settings, one line each, for a person to read:
//
//   reserved 1005 adapter=1-2.3 sha256=<the image's SHA-256> at=2026-12-18T10:00:00Z
//   passed 1005 at=2026-12-18T10:00:04Z
//   failed 1006 at=2026-12-18T10:00:09Z
//
// A number is reserved (on disk) before any chip gets it; its end is appended once the job is
// over. A record is whole when it ends in its `at=` time; one that a crash cut short is read as
// far as it goes (see serial_store_text.h). In field values a space, a control character, `%`
// and `#` are written as %XX so that every record stays one line of fields.

inline constexpr std::string_view kReservedWord = "reserved";
inline constexpr std::string_view kPassedWord = "passed";
inline constexpr std::string_view kFailedWord = "failed";

std::string ReservationRecord(uint64_t number, std::string_view adapterId,
                              std::string_view imageSha256,
                              std::chrono::system_clock::time_point at);
std::string EndRecord(uint64_t number, bool passed, std::chrono::system_clock::time_point at);

// "2026-12-18T10:00:00Z": the time in UTC to the second.
std::string UtcTimeText(std::chrono::system_clock::time_point at);

// True when `line` ends in " at=" and a time as UtcTimeText writes it: the mark of a whole record.
bool EndsInRecordTime(std::string_view line);

}  // namespace varnel::serial
