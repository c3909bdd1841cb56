/*
 * Matches options in an argument list and checks the form of a hash text. RepeatedOption walks the
 * list through TakeOptionValue, so both agree on what counts as a value.
 */
#include "option_syntax.h"

#include <algorithm>
#include <cctype>

namespace varnel {

bool TakeOptionValue(const std::vector<std::string>& arguments, size_t& i, std::string_view name,
                     std::string& value) {
  const std::string& argument = arguments[i];
  if (argument == name) {
    value = i + 1 < arguments.size() ? arguments[++i] : "";
    return true;
  }
  // The '=' must follow the name directly, so "--adapterX=1" is not taken for "--adapter".
  if (argument.size() > name.size() && argument.compare(0, name.size(), name) == 0 &&
      argument[name.size()] == '=') {
    value = argument.substr(name.size() + 1);
    return true;
  }
  return false;
}

std::string_view RepeatedOption(const std::vector<std::string>& arguments,
                                std::initializer_list<std::string_view> names) {
  std::vector<std::string_view> given;
  std::string value;
  for (size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    for (const std::string_view name : names) {
      // A match moves i onto a separate value, so a value that is "--" or looks like an option is
      // skipped.
      if (!TakeOptionValue(arguments, i, name, value)) continue;
      if (std::find(given.begin(), given.end(), name) != given.end()) return name;
      given.push_back(name);
      break;
    }
  }
  return {};
}

bool IsSha256Text(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    // The cast matters because isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace varnel
