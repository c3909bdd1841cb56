/*
 * Takes UTF-8 file names and text into the forms Windows works with: wide names for paths and for
 * opening files, and for output the code page of the stream it goes to.
 */
#include <io.h>
#include <windows.h>

#include "os/system_text.h"
#include "os/windows/code_page_windows.h"

namespace varnel {

std::filesystem::path SystemPath(const std::string& fileName) {
  return std::filesystem::path(WideFileName(fileName));
}

std::FILE* OpenSystemFile(const std::string& fileName, const char* mode) {
  const std::optional<std::wstring> wideMode = ExactWideFromUtf8(mode);
  const std::wstring name = WideFileName(fileName);
  if (name.empty() || !wideMode) return nullptr;
  return _wfopen(name.c_str(), wideMode->c_str());
}

std::string ShowableText(std::FILE* stream, std::string_view utf8Text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  const bool console = handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
  // A console shows bytes by its own output code page, a file or pipe gets the ANSI one. A failed
  // query gives 0, which falls back to ANSI below.
  const UINT codePage = console ? GetConsoleOutputCP() : CP_ACP;
  return CodePageFromWide(WideFromCodePage(utf8Text, CP_UTF8), codePage == 0 ? CP_ACP : codePage);
}

}  // namespace varnel
