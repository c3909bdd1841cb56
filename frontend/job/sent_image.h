#pragma once

#include <cstdint>

#include "image/byte_stream.h"
#include "job/serial_overlay.h"

namespace varnel {

// What the program pass of the running job sent, kept as positions in the job's own image
// rather than as a copy of it: the job's bytes it announced (the image, and a chip's serial
// number laid over it), and how many of them went out in packets the adapter took. The verify
// pass compares the read-back with these bytes. It refers to the image and the overlay only while
// the job runs; RunJob clears it before either goes.
class SentImageRecord {
 public:
  // The image from the stream's position to its end, with the overlay (null: none) laid over it,
  // is announced; nothing is sent yet.
  void Start(const ByteStream& image, const SerialOverlay* overlay) {
    bytes_ = image.Bytes().data() + image.Position();
    imageLength_ = image.Remaining();
    overlay_ = overlay;
    announced_ = JobLength(imageLength_, overlay);
    sent_ = 0;
  }
  // Empty: nothing announced, nothing sent (size 0, as the stream it stands for).
  void Clear() { *this = SentImageRecord{}; }

  // `count` more job bytes went out in packets that the adapter took.
  void ConfirmSent(int64_t count) { sent_ += count; }

  int64_t Announced() const { return announced_; }
  int64_t Sent() const { return sent_; }
  // The announced bytes [offset, offset + count) into `out`; valid while the job's image lives.
  void CopyBytes(int64_t offset, int64_t count, uint8_t* out) const {
    CopyJobBytes(bytes_, imageLength_, overlay_, offset, count, out);
  }

 private:
  const uint8_t* bytes_ = nullptr;
  int64_t imageLength_ = 0;
  const SerialOverlay* overlay_ = nullptr;
  int64_t announced_ = 0;
  int64_t sent_ = 0;
};

}  // namespace varnel
