#pragma once

#include <windows.h>

#include <string>

namespace varnel {

// The application title: the program file's name without its extension ("varnel").
std::string ProgramTitle();

// A message box under the program's title with a text in UTF-8 (a file name in it shown as it
// is, whatever the ANSI code page lacks); MessageBoxW's result.
int ShowMessageBox(HWND owner, const std::string& text, unsigned type);

}  // namespace varnel
