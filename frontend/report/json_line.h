#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

// Text as a JSON string literal, quotes included. Control characters, quotes and backslashes are
// escaped; bytes that are not valid UTF-8 (file names in a legacy code page) become U+FFFD, so
// every line stays valid JSON whatever a file name holds.
std::string JsonString(std::string_view text);

// Builds one JSON object on one line, members in the order they are added.
class JsonLine {
 public:
  JsonLine& Add(std::string_view key, std::string_view text);
  JsonLine& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
  JsonLine& Add(std::string_view key, int64_t number);
  JsonLine& Add(std::string_view key, int number) { return Add(key, int64_t{number}); }
  JsonLine& Add(std::string_view key, bool value);
  // The full range of an unsigned 64-bit number (a serial number), as a JSON number.
  JsonLine& AddUnsigned(std::string_view key, uint64_t number);
  // A number with three decimals, as durations in seconds are given.
  JsonLine& AddFixed3(std::string_view key, double number);

  // The object and its line end.
  std::string Text() const { return "{" + members_ + "}\n"; }

 private:
  void Key(std::string_view key);

  std::string members_;
};

}  // namespace varnel
