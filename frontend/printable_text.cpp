/*
 * Goes through the text once, byte by byte, and builds the escaped copy in a new string; AppendHex
 * serves the bytes that have no short escape.
 */
#include "printable_text.h"

#include <cstdio>

namespace varnel {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
  // Four characters and the closing null fit with room to spare: byte 0x1B becomes \x1B.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendHex(out, byte);
      // U+0085 comes in as C2 85 and leaves as \xC2\x85. The ++i takes the second byte along;
      // without it the loop would copy that byte raw on its next round.
      AppendHex(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace varnel
