#pragma once

#include <string>

namespace varnel {

// The application's standard error display: a modal box that tells the user about an error that
// ended an event handler. Tests replace it to capture what would have been shown.
class ErrorDisplay {
 public:
  virtual ~ErrorDisplay() = default;
  // Shows the text as given (ErrorDisplayText has made it from the error's message).
  virtual void Show(const std::string& text) = 0;
};

}  // namespace varnel
