#pragma once

#include <string>

#include "varnel_error.h"

namespace varnel {

// A hex image file that cannot be decoded; the message names the line ("line 12: bad checksum").
class ImageFormatError : public VarnelError {
 public:
  ImageFormatError(int lineNumber, const std::string& what)
      : VarnelError("line " + std::to_string(lineNumber) + ": " + what), lineNumber_(lineNumber) {}

  int LineNumber() const { return lineNumber_; }

 private:
  int lineNumber_;
};

}  // namespace varnel
