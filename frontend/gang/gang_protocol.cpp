#include "gang/gang_protocol.h"

#include <array>
#include <charconv>
#include <string_view>

namespace varnel::gang {

namespace {

constexpr std::string_view kPrefix = "#gang ";

using Kind = GangMessage::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 8> kKindWords{{
    {Kind::kStep, "step"},
    {Kind::kPercent, "percent"},
    {Kind::kAlive, "alive"},
    {Kind::kDetail, "detail"},
    {Kind::kProblem, "problem"},
    {Kind::kRecord, "record"},
    {Kind::kAdapter, "adapter"},
    {Kind::kResult, "result"},
}};

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The word up to the next blank (or the end), taken off `rest`.
std::string_view TakeWord(std::string_view& rest) {
  const size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

std::optional<int> NumberOf(std::string_view word) {
  int number = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return number;
}

}  // namespace

std::string GangLine(const GangMessage& message) {
  std::string line(kPrefix);
  for (const auto& [kind, word] : kKindWords) {
    if (kind == message.kind) line += word;
  }
  switch (message.kind) {
    case Kind::kPercent:
      line += " " + std::to_string(message.number);
      break;
    case Kind::kResult:
      line +=
          " " + std::to_string(message.number) + " " + message.name + " " + OneLine(message.text);
      break;
    case Kind::kAlive:
      break;
    case Kind::kStep:
    case Kind::kDetail:
    case Kind::kProblem:
    case Kind::kRecord:
    case Kind::kAdapter:
      line += " " + OneLine(message.text);
      break;
  }
  return line + "\n";
}

std::optional<GangMessage> ParseGangLine(const std::string& line) {
  std::string_view rest(line);
  if (rest.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  rest.remove_prefix(kPrefix.size());
  const std::string_view word = TakeWord(rest);
  GangMessage message;
  bool known = false;
  for (const auto& [kind, kindWord] : kKindWords) {
    if (kindWord == word) {
      message.kind = kind;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  switch (message.kind) {
    case Kind::kPercent: {
      const auto percent = NumberOf(rest);
      if (!percent) return std::nullopt;
      message.number = *percent;
      break;
    }
    case Kind::kResult: {
      const auto exitStatus = NumberOf(TakeWord(rest));
      message.name = std::string(TakeWord(rest));
      if (!exitStatus || message.name.empty()) return std::nullopt;
      message.number = *exitStatus;
      message.text = std::string(rest);
      break;
    }
    case Kind::kAlive:
      break;
    case Kind::kStep:
    case Kind::kDetail:
    case Kind::kProblem:
    case Kind::kRecord:
    case Kind::kAdapter:
      message.text = std::string(rest);
      break;
  }
  return message;
}

}  // namespace varnel::gang
