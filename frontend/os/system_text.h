#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// A file name as the program holds it, for std::filesystem: on Windows the UTF-8 name in UTF-16.
std::filesystem::path SystemPath(const std::string& fileName);

// std::fopen of a file name as the program holds it (on Windows through its UTF-16 form).
std::FILE* OpenSystemFile(const std::string& fileName, const char* mode);

// The program's own text (UTF-8) as the reader of `stream` can show it. On Windows: in the
// console's output code page on a console, in the ANSI code page in a file or pipe, a character
// the code page lacks replaced by a plain stand-in ("-" for a dash, else "?"). Elsewhere as it
// is.
std::string ShowableText(std::FILE* stream, std::string_view utf8Text);

}  // namespace varnel
