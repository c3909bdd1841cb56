/*
 * Rebuilds the program's arguments from the UTF-16 command line that Windows keeps for the
 * process; the two parameters for a count and an array go unused. SplitCommandLine cuts that line
 * by blanks, quotes and backslashes, and ProgramArguments drops the program's name and turns the
 * rest into UTF-8. One argument that cannot be converted exactly fails the whole call.
 */
#include <windows.h>

#include <optional>

#include "os/program_arguments.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/command_line_split_windows.h"

namespace varnel {

namespace {

bool IsBlank(wchar_t character) {
  return character == L' ' || character == L'\t';
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> arguments;
  size_t at = 0;
  // The program's name: no escapes, as a path cannot hold a quote.
  std::wstring name;
  if (at < commandLine.size() && commandLine[at] == L'"') {
    for (++at; at < commandLine.size() && commandLine[at] != L'"'; ++at) name += commandLine[at];
    if (at < commandLine.size()) ++at;
  } else {
    for (; at < commandLine.size() && !IsBlank(commandLine[at]); ++at) name += commandLine[at];
  }
  arguments.push_back(name);

  for (;;) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    if (at >= commandLine.size()) return arguments;
    std::wstring argument;
    bool quoted = false;
    while (at < commandLine.size() && (quoted || !IsBlank(commandLine[at]))) {
      size_t backslashes = 0;
      while (at < commandLine.size() && commandLine[at] == L'\\') {
        ++backslashes;
        ++at;
      }
      if (at < commandLine.size() && commandLine[at] == L'"') {
        // Backslashes escape only in front of a quote: each pair gives one, and an odd one left
        // over makes the quote literal. Three and a quote give one backslash and a quote; two and
        // a quote give one backslash, and the quote opens or closes.
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else if (quoted && at + 1 < commandLine.size() && commandLine[at + 1] == L'"') {
          // A doubled quote inside quotes is one literal quote and the quoting goes on: "a""b"
          // gives a"b.
          argument += L'"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.append(backslashes, L'\\');
        // After a run of backslashes the next character waits for the next round, as it may be a
        // blank that ends the argument.
        if (backslashes == 0 && at < commandLine.size()) argument += commandLine[at++];
      }
    }
    arguments.push_back(argument);
  }
}

bool ProgramArguments(int, char**, std::vector<std::string>& arguments, std::string& error) {
  const std::vector<std::wstring> wide = SplitCommandLine(GetCommandLineW());
  arguments.clear();
  for (size_t i = 1; i < wide.size(); ++i) {
    const std::optional<std::string> argument = ExactUtf8FromWide(wide[i]);
    if (!argument) {
      error = "argument " + std::to_string(i) +
              " holds a character that is not valid UTF-16 and cannot be passed on exactly";
      return false;
    }
    arguments.push_back(*argument);
  }
  return true;
}

}  // namespace varnel
