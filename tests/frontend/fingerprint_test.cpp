/*
 * Holds SHA-256 and CRC-32 to known results for whole messages, then feeds one message to the
 * incremental SHA-256 in pieces and expects the digest of the one-call form. The second test
 * relies on the first, since only the known vectors would reveal an error common to both forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/crc32.h"
#include "image/sha256.h"

namespace {

std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Fingerprint, KnownVectors) {
  struct Case {
    std::vector<uint8_t> message;
    const char* sha256;
    uint32_t crc32;
  };
  const Case cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0x00000000},
      {Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 0x352441C2},
      {Text("123456789"), "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
       0xCBF43926},
      // Two blocks after padding.
      {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", 0x171A3F5F},
      {std::vector<uint8_t>(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", 0xDC25BFBC},
  };
  for (const Case& c : cases) {
    // The lengths 0, 3, 9, 56 and 1000000 all differ, so the length alone identifies a failing
    // case.
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(varnel::Sha256Hex(c.message), c.sha256);
    EXPECT_EQ(varnel::Crc32(c.message), c.crc32);
  }
}

TEST(Fingerprint, PiecesOfAnySizeHashLikeTheWhole) {
  std::vector<uint8_t> message(300);
  // The values run 7, 38, 69 and wrap at 256 (i = 9 gives 286, stored as 30); neighbours differ,
  // so swapped or lost bytes change the digest.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::string whole = varnel::Sha256Hex(message);
  // SHA-256 works on 64-byte blocks: 63, 64 and 65 end just before, on and just after a block, and
  // 200 spans several in one update.
  for (const size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    SCOPED_TRACE(piece);
    varnel::Sha256 hash;
    for (size_t at = 0; at < message.size(); at += piece) {
      // The last piece may be shorter, as with 200, which leaves 100; subspan must not reach past
      // the end.
      hash.Update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
    }
    const varnel::Sha256::Digest digest = hash.Finish();
    EXPECT_EQ(varnel::ToHex(digest), whole);
  }
}

}  // namespace
