#pragma once

#include <string>

namespace varnel {

// The application's standard error display: a modal box that tells the user about an error that
// ended an event handler. Tests replace it to capture what would have been shown.
class ErrorDisplay {
 public:
  virtual ~ErrorDisplay() = default;
  // Takes the error's message as raised; the display adds the closing point itself.
  virtual void Show(const std::string& message) = 0;
};

// The text the display shows: the message, with "." appended when it is not empty and its last
// character sorts after "." (so a message ending in "!" or "." is left alone).
std::string ErrorDisplayText(const std::string& message);

}  // namespace varnel
