/*
 * Cuts lines off the front of one buffer, which keeps an incomplete tail until more bytes arrive.
 */
#include "line_splitter.h"

namespace varnel {

namespace {

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool LineSplitter::NextLine(std::string& line) {
  const size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  line.assign(pending_, 0, end);
  pending_.erase(0, end + 1);
  DropCarriageReturn(line);
  return true;
}

// Call it only after NextLine returns false: it hands over the whole buffer, inner '\n' included.
bool LineSplitter::TakeUnendedLine(std::string& line) {
  if (pending_.empty()) return false;
  line.swap(pending_);
  pending_.clear();
  DropCarriageReturn(line);
  return true;
}

}  // namespace varnel
