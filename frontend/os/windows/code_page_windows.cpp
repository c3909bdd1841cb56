#include "os/windows/code_page_windows.h"

#include <windows.h>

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
  if (text.empty()) return {};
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
    const int length =
        WideCharToMultiByte(codePage, flags, text.data() + at, units, bytes, sizeof bytes, nullptr,
                            codePage == CP_UTF8 ? nullptr : &missing);
    if (length <= 0 || missing) {
      converted += StandIn(text[at]);
    } else {
      converted.append(bytes, static_cast<size_t>(length));
    }
    at += static_cast<size_t>(units);
  }
  return converted;
}

}  // namespace varnel
