#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// UTF-16 of text in the given code page, and back; both never fail: a byte or character that
// the code page cannot carry becomes a stand-in. For what is shown or logged, never for a name
// that a file is opened by.
std::wstring WideFromCodePage(std::string_view text, unsigned codePage);
// A character that `codePage` lacks is written as a plain stand-in: "-" for the dashes, else "?".
std::string CodePageFromWide(std::wstring_view text, unsigned codePage);

// Exact conversions between the system's UTF-16 and the UTF-8 this program holds its texts in:
// none when the text is not well formed (an unpaired surrogate, bytes that are not UTF-8), so
// that a file name is never swapped for a look-alike of it.
std::optional<std::string> ExactUtf8FromWide(std::wstring_view text);
std::optional<std::wstring> ExactWideFromUtf8(std::string_view text);

// A file name as this program holds it, for the system's wide calls; empty (a name no call
// opens) when it is not UTF-8.
std::wstring WideFileName(const std::string& fileName);

// Text from the system (an error text, the host's name) in UTF-8; a stray surrogate becomes a
// stand-in, as such text is only shown and logged.
std::string Utf8FromSystem(std::wstring_view text);

}  // namespace varnel
