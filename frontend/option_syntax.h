#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The option syntax that varnel-cli and the window share.

// True when arguments[i] is the option `name`, as "--name VALUE" or "--name=VALUE"; value then
// holds its value, empty when it is missing, and i is on the last argument taken.
bool TakeOptionValue(const std::vector<std::string>& arguments, size_t& i, std::string_view name,
                     std::string& value);

// 64 hexadecimal digits in either case, as a SHA-256 is written.
bool IsSha256Text(std::string_view text);

}  // namespace varnel
