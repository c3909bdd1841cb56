#pragma once

#include <cstdint>

#include "image/byte_stream.h"

namespace varnel {

// What the program pass of the running job sent, kept as positions in the job's own image
// rather than as a copy of it: the image bytes it announced, and how many of them went out in
// packets the adapter took. The verify pass compares the read-back with these bytes. It refers
// to the image only while the job runs; RunJob clears it before the image goes.
class SentImageRecord {
 public:
  // The image from the stream's position to its end is announced; nothing is sent yet.
  void Start(const ByteStream& image) {
    bytes_ = image.Bytes().data() + image.Position();
    announced_ = image.Remaining();
    sent_ = 0;
  }
  // Empty: nothing announced, nothing sent (size 0, as the stream it stands for).
  void Clear() { *this = SentImageRecord{}; }

  // `count` more image bytes went out in packets that the adapter took.
  void ConfirmSent(int64_t count) { sent_ += count; }

  int64_t Announced() const { return announced_; }
  int64_t Sent() const { return sent_; }
  // The announced image bytes; valid while the job's image lives.
  const uint8_t* Bytes() const { return bytes_; }

 private:
  const uint8_t* bytes_ = nullptr;
  int64_t announced_ = 0;
  int64_t sent_ = 0;
};

}  // namespace varnel
