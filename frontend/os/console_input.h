#pragma once

#include <string>

#include "line_splitter.h"

namespace varnel {

// Lines typed by the operator. The console's version also notices a stop signal (Ctrl-C) while
// it waits.
class InputLines {
 public:
  enum class Result { kLine, kEnd, kStopSignal };
  virtual ~InputLines() = default;
  // One line without its line end (\n or \r\n).
  virtual Result ReadLine(std::string& line) = 0;
};

// Standard input, waiting for a line or a pending stop signal, whichever comes first.
class ConsoleInputLines : public InputLines {
 public:
  Result ReadLine(std::string& line) override;

 private:
  LineSplitter lines_;
};

}  // namespace varnel
