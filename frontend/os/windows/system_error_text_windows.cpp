#include "os/windows/system_error_text_windows.h"

#include "os/windows/code_page_windows.h"

namespace varnel {

std::string SystemErrorText(DWORD error, const std::string& fileName) {
  wchar_t text[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text / sizeof text[0], nullptr);
  std::string message = Utf8FromSystem(std::wstring_view(text, length));
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(error);
  // The inserts were left in place above: filled by the system from a wrong argument list they
  // could read past it.
  const std::string named = fileName.empty() ? std::string("the file") : fileName;
  for (std::string::size_type at = message.find("%1"); at != std::string::npos;
       at = message.find("%1", at + named.size())) {
    message.replace(at, 2, named);
  }
  return message;
}

}  // namespace varnel
