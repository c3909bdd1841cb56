/*
 * Builds JSON by appending text. JsonString escapes one string, while JsonLine gathers its members
 * in members_, which Text() later wraps in braces. Each value is written after a call to Key,
 * which sets the comma and the colon, and the adders return the object so that calls can be
 * chained. A key added twice appears twice.
 */
#include "report/json_line.h"

#include <cstdio>

namespace varnel {

namespace {

// Length of the valid UTF-8 sequence at text[at], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t lowest = 0;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so none of
  // them is accepted as a lead; a continuation byte without a lead also ends in 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (at + length > text.size()) return 0;
  // The shift leaves the payload bits of the lead: for E2 82 AC the mask is 0x0F, and the value
  // grows from 0x2 over 0x82 to 0x20AC.
  uint32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // Refuses what has the right shape but no valid value: E0 80 AF decodes to 0x2F, below the 0x800
  // that three bytes must reach, and ED A0 80 to the surrogate 0xD800.
  if (codePoint < lowest || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, at);
      if (length == 0) {
        out += "\\ufffd";
        ++at;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++at;
  }
  return out + "\"";
}

void JsonLine::Key(std::string_view key) {
  // Empty members_ marks the first member, which gets no comma.
  if (!members_.empty()) members_ += ',';
  members_ += JsonString(key);
  members_ += ':';
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view text) {
  Key(key);
  members_ += JsonString(text);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, int64_t number) {
  Key(key);
  members_ += std::to_string(number);
  return *this;
}

JsonLine& JsonLine::AddUnsigned(std::string_view key, uint64_t number) {
  Key(key);
  members_ += std::to_string(number);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, bool value) {
  Key(key);
  members_ += value ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::AddFixed3(std::string_view key, double number) {
  Key(key);
  char text[48];
  // The number must be finite, since JSON has no form for NaN or infinity.
  std::snprintf(text, sizeof text, "%.3f", number);
  members_ += text;
  return *this;
}

}  // namespace varnel
