#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// Text that the system handed out (file names from the command line, the host's name, system
// error texts) in UTF-8, as the log stores it. On Windows such text is in the ANSI code page;
// elsewhere it is passed on as it is.
std::string SystemTextToUtf8(std::string_view systemText);

// A file name as the system handed it out, for std::filesystem: on Windows a narrow path would
// be read as UTF-8 there, not in the ANSI code page that opening the file by that name uses.
std::filesystem::path SystemPath(const std::string& fileName);

// The program's own text (UTF-8) as the reader of `stream` can show it. On Windows: in the
// console's output code page on a console, in the ANSI code page in a file or pipe, a character
// the code page lacks replaced by a plain stand-in ("-" for a dash, else "?"). Elsewhere as it
// is.
std::string ShowableText(std::FILE* stream, std::string_view utf8Text);

}  // namespace varnel
