#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// A command line split into its arguments as the C runtime splits it, the program's name
// first: that name ends at the first blank or, when it starts with a quote, at the next quote;
// after it, blanks separate arguments outside quotes, 2n backslashes before a quote stand for n
// and the quote opens or closes quoting, 2n+1 stand for n and a literal quote, other
// backslashes are literal, and "" inside quotes is a literal quote.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

}  // namespace varnel
