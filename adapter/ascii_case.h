#pragma once

#include <string>

namespace adapter {

// ASCII letters in lower case and every other byte as it is, whatever the locale: for names the
// system compares without regard to case (Windows device paths, file extensions) and for hex
// digits. It lives here because the interface walks and the front end both need it, and this is
// the one folder that both reach.
inline std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace adapter
