#pragma once

#include <string>

namespace varnel {

// The text the standard error display shows for an error's message: the message, with "."
// appended when it is not empty and its last character sorts after "." (so a message ending in
// "!" or "." is left alone).
std::string ErrorDisplayText(const std::string& message);

}  // namespace varnel
