/*
 * Derives the program's title from the running module's own path and puts it on message boxes,
 * converting UTF-8 to UTF-16 for the system.
 */
#include "program_title.h"

#include <windows.h>

#include "os/windows/code_page_windows.h"

namespace varnel {

std::string ProgramTitle() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string name = Utf8FromSystem(std::wstring_view(path, length));
  const std::string::size_type folder_end = name.find_last_of("\\/");
  if (folder_end != std::string::npos) name.erase(0, folder_end + 1);
  // Once the folder is gone, a dot in its name cannot be cut at: "C:\a.b\varnel.exe" gives
  // "varnel".
  const std::string::size_type extension = name.find_last_of('.');
  if (extension != std::string::npos && extension > 0) name.erase(extension);
  return name;
}

int ShowMessageBox(HWND owner, const std::string& text, unsigned type) {
  return MessageBoxW(owner, WideFromCodePage(text, CP_UTF8).c_str(),
                     WideFromCodePage(ProgramTitle(), CP_UTF8).c_str(), type);
}

}  // namespace varnel
