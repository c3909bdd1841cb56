#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel {

// Decodes a Motorola S-record file into a flat image from address 0, gaps filled with FF. S1, S2
// and S3 carry data with 16-, 24- and 32-bit addresses; S0 (header) is checked and ignored; S5
// and S6 must match the number of data records before them; S7, S8 and S9 end the file (their
// start address is ignored, as the job always starts at address 0). Blank lines are skipped.
// Throws ImageFormatError with the line number for a malformed line, a bad checksum, a reserved
// or unknown type, a wrong record count, a record after the end record, a missing end record
// (a file cut short), overlapping data that differs, or data beyond imageLimit bytes.
std::vector<uint8_t> DecodeMotorolaSRecord(std::string_view text, int64_t imageLimit);

}  // namespace varnel
