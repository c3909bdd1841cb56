#pragma once

#include <string>
#include <string_view>

namespace varnel {

// UTF-16 of text in the given code page, and back; both never fail: a byte or character that
// the code page cannot carry becomes a stand-in.
std::wstring WideFromCodePage(std::string_view text, unsigned codePage);
// A character that `codePage` lacks is written as a plain stand-in: "-" for the dashes, else "?".
std::string CodePageFromWide(std::wstring_view text, unsigned codePage);

}  // namespace varnel
