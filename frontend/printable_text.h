#pragma once

#include <string>

namespace varnel {

// The text with every control character written as an escape ("\n", "\t", "\x1B", ...), so that
// a file name or a message from outside can neither start a line of its own nor drive the
// terminal. C1 controls in UTF-8 (U+0080 to U+009F) are escaped as well; other bytes, backslashes
// included, stay as they are.
std::string PrintableText(const std::string& text);

}  // namespace varnel
