/*
 * Passes file names and text through unchanged, since Linux takes names as plain bytes and no code
 * page needs converting to.
 */
#include "os/system_text.h"

namespace varnel {

std::filesystem::path SystemPath(const std::string& fileName) {
  return std::filesystem::path(fileName);
}

std::FILE* OpenSystemFile(const std::string& fileName, const char* mode) {
  return std::fopen(fileName.c_str(), mode);
}

std::string ShowableText(std::FILE*, std::string_view utf8Text) {
  return std::string(utf8Text);
}

}  // namespace varnel
