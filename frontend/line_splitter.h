#pragma once

#include <cstddef>
#include <string>

namespace varnel {

// Lines out of a byte stream that arrives in pieces of any size (a pipe, the console). A line
// ends at '\n', and a '\r' just before it is part of the line end, so that lines from a Windows
// program read the same as anyone's.
class LineSplitter {
 public:
  void Add(const char* bytes, size_t count) { pending_.append(bytes, count); }
  void Add(const std::string& bytes) { pending_ += bytes; }

  // The next complete line, without its line end; false while none is complete.
  bool NextLine(std::string& line);
  // Once the stream has ended: the last line when it had no line end; false when nothing is left.
  bool TakeUnendedLine(std::string& line);

 private:
  std::string pending_;  // the bytes after the last line end taken
};

}  // namespace varnel
