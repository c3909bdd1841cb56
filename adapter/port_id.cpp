#include "adapter/port_id.h"

#include <algorithm>
#include <cstddef>

namespace adapter {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsKept(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '-';
}

// The run of digits that starts at `at`, without its leading zeros.
std::string_view DigitRun(std::string_view text, std::size_t at, std::size_t& end) {
  end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  std::size_t first = at;
  while (first + 1 < end && text[first] == '0') ++first;
  return text.substr(first, end - first);
}

}  // namespace

std::string PortIdFrom(std::string_view text) {
  std::string id(text);
  std::replace_if(
      id.begin(), id.end(), [](char c) { return !IsKept(c); }, '_');
  return id;
}

bool PortIdLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = 0;
      std::size_t endB = 0;
      const std::string_view numberA = DigitRun(a, i, endA);
      const std::string_view numberB = DigitRun(b, j, endB);
      // Without leading zeros the longer run is the larger number.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  // Equal in port order ("01" and "1"): the plain text decides, so the order is total.
  return a < b;
}

}  // namespace adapter
