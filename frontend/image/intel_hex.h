#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel {

// Decodes an Intel HEX file into a flat image from address 0, gaps filled with FF. Takes data
// (00), end-of-file (01), extended segment address (02) and extended linear address (04)
// records; start address records (03, 05) are accepted and ignored, as the job always starts at
// address 0. Under an extended segment address a record's offsets wrap within its 64 KiB segment.
// Blank lines are skipped. Throws ImageFormatError with the line number for a malformed line, a bad
// checksum, an unknown record type, a record after the end-of-file record, a missing end-of-file
// record (a file cut short), overlapping data that differs, or data beyond imageLimit bytes.
std::vector<uint8_t> DecodeIntelHex(std::string_view text, int64_t imageLimit);

}  // namespace varnel
