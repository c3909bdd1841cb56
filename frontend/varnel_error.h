#pragma once

#include <stdexcept>
#include <string>

namespace varnel {

// The front end's one error class. File loading and the gauge raise it; the job does not catch
// it, so it reaches whoever started the job (the window's error display, the CLI's stderr).
class VarnelError : public std::runtime_error {
 public:
  explicit VarnelError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace varnel
