#include "gui/error_text.h"

namespace varnel {

std::string ErrorDisplayText(const std::string& message) {
  // Compared as unsigned bytes: the lead byte of a multi-byte character sorts after ".".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace varnel
