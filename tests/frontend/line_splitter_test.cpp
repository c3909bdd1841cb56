#include "line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line of `stream`, fed in pieces of `pieceSize` bytes; the unended last one after "<end>".
std::vector<std::string> LinesOf(const std::string& stream, size_t pieceSize) {
  varnel::LineSplitter splitter;
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < stream.size(); at += pieceSize) {
    splitter.Add(stream.substr(at, pieceSize));
    while (splitter.NextLine(line)) lines.push_back(line);
  }
  if (splitter.TakeUnendedLine(line)) lines.insert(lines.end(), {"<end>", line});
  EXPECT_FALSE(splitter.TakeUnendedLine(line));
  return lines;
}

TEST(LineSplitter, TheSameLinesHoweverTheStreamArrives) {
  const struct {
    std::string stream;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\ntwo\n", {"one", "two"}},
      {"crlf\r\n\r\n\nlast", {"crlf", "", "", "<end>", "last"}},
      {"a\rb\n\r\rc\r\n", {"a\rb", "\r\rc"}},  // only the \r of a line end is dropped
      {"cut\r", {"<end>", "cut"}},
  };
  for (const auto& c : cases) {
    for (size_t pieceSize = 1; pieceSize <= c.stream.size() + 1; ++pieceSize) {
      SCOPED_TRACE(testing::Message() << '"' << c.stream << "\" in pieces of " << pieceSize);
      EXPECT_EQ(LinesOf(c.stream, pieceSize), c.lines);
    }
  }
}

}  // namespace
