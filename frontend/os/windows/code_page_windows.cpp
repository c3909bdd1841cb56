/*
 * Converts text between UTF-16 and code pages or UTF-8 in two ways. The code page pair replaces
 * what it cannot carry, which suits text that is only shown; the exact pair checks every code
 * point by hand and returns none at the first malformed one. WideFileName builds on the exact way
 * and Utf8FromSystem on the replacing one, so a damaged file name is refused while a damaged
 * message still appears.
 */
#include "os/windows/code_page_windows.h"

#include <windows.h>

#include <cstdint>

namespace varnel {

namespace {

// What stands in for a character that a code page lacks.
const char* StandIn(wchar_t character) {
  switch (character) {
    case 0x2010:  // hyphen
    case 0x2011:  // non-breaking hyphen
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
    case 0x2014:  // em dash
    case 0x2015:  // horizontal bar
    case 0x2212:  // minus sign
      return "-";
    default:
      return "?";
  }
}

}  // namespace

std::wstring WideFromCodePage(std::string_view text, unsigned codePage) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures; the second fills a string of exactly that length.
  const int length =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string CodePageFromWide(std::wstring_view text, unsigned codePage) {
  // UTF-8 carries everything; the other code pages are converted one character at a time, so
  // that a missing one gets its own stand-in rather than the code page's best guess.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  std::string converted;
  for (size_t at = 0; at < text.size();) {
    // A surrogate pair travels as one character.
    const bool pair =
        at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) && IS_LOW_SURROGATE(text[at + 1]);
    const int units = pair ? 2 : 1;
    char bytes[8];
    BOOL missing = FALSE;
    // For UTF-8 the system demands a null pointer in place of `missing` and fails the call
    // otherwise.
    const int length =
        WideCharToMultiByte(codePage, flags, text.data() + at, units, bytes, sizeof bytes, nullptr,
                            codePage == CP_UTF8 ? nullptr : &missing);
    if (length <= 0 || missing) {
      // For a pair this looks at the high surrogate alone, so the whole pair becomes a single "?".
      converted += StandIn(text[at]);
    } else {
      converted.append(bytes, static_cast<size_t>(length));
    }
    at += static_cast<size_t>(units);
  }
  return converted;
}

std::optional<std::string> ExactUtf8FromWide(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    uint32_t code = text[at];
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate must be followed at once by a low one.
      if (at + 1 >= text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // ++at consumes the low half, and the loop's own step then moves past the pair.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(text[++at]) - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      // A low surrogate met here has no high one before it.
      return std::nullopt;
    }
    // The lead byte tells the length and each later byte carries 6 bits: U+20AC becomes E2 82 AC.
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

std::optional<std::wstring> ExactWideFromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would pass U+10FFFF: none of them can lead.
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    // The second test catches a character cut off by the end of the text, before its missing bytes
    // are read.
    if (length == 0 || at + length > text.size()) return std::nullopt;
    // The mask strips the length bits from the lead: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82
    // AC then grows from 0x2 to 0x82 to 0x20AC.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest is indexed by length: E0 80 80 decodes to 0, below the 0x800 that three bytes must
    // reach, and is refused.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and
    // DE00.
    if (code >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(code);
    }
    at += length;
  }
  return wide;
}

std::wstring WideFileName(const std::string& fileName) {
  return ExactWideFromUtf8(fileName).value_or(std::wstring());
}

std::string Utf8FromSystem(std::wstring_view text) {
  return CodePageFromWide(text, CP_UTF8);
}

}  // namespace varnel
