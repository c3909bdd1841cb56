#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

// A chip's own bytes (its serial number) laid over the image at `address`, a byte offset in the
// image as sent. The image itself is never copied nor changed: the bytes are laid over each packet
// as it is made and over each read-back packet's expected bytes, so that one loaded image serves
// every chip of a series or a gang.
struct SerialOverlay {
  uint64_t address = 0;
  std::vector<uint8_t> bytes;
};

// The length of the job that sends an image of imageLength bytes with the overlay: a place at or
// beyond the image's end extends the job, with the erased value FF up to the place.
int64_t JobLength(int64_t imageLength, const SerialOverlay* overlay);

// Why the job cannot carry the overlay: its place ends beyond the largest job (LargestImage), or
// nothing when it can. The text names the place and the limit.
std::optional<std::string> SerialPlaceProblem(const SerialOverlay& overlay);

// The job's bytes [offset, offset + count) into `out`: the image's (imageLength bytes at
// `image`), FF beyond its end, and the overlay's over both.
void CopyJobBytes(const uint8_t* image, int64_t imageLength, const SerialOverlay* overlay,
                  int64_t offset, int64_t count, uint8_t* out);

}  // namespace varnel
