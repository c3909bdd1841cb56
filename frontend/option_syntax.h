#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The option syntax that varnel-cli and the window share.

// True when arguments[i] is the option `name`, as "--name VALUE" or "--name=VALUE"; value then
// holds its value, empty when it is missing, and i is on the last argument taken.
bool TakeOptionValue(const std::vector<std::string>& arguments, size_t& i, std::string_view name,
                     std::string& value);

// The first of `names`, options that take one value, that `arguments` gives more than once
// before "--"; empty when none is repeated. On a shortcut's command line a second --adapter added
// at the end would otherwise quietly win over the first.
std::string_view RepeatedOption(const std::vector<std::string>& arguments,
                                std::initializer_list<std::string_view> names);

// 64 hexadecimal digits in either case, as a SHA-256 is written.
bool IsSha256Text(std::string_view text);

}  // namespace varnel
