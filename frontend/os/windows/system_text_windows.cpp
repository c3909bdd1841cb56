#include <io.h>
#include <windows.h>

#include "os/system_text.h"
#include "os/windows/code_page_windows.h"

namespace varnel {

std::string SystemTextToUtf8(std::string_view systemText) {
  return CodePageFromWide(WideFromCodePage(systemText, CP_ACP), CP_UTF8);
}

std::filesystem::path SystemPath(const std::string& fileName) {
  return std::filesystem::path(WideFromCodePage(fileName, CP_ACP));
}

std::string ShowableText(std::FILE* stream, std::string_view utf8Text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  const bool console = handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
  const UINT codePage = console ? GetConsoleOutputCP() : CP_ACP;
  return CodePageFromWide(WideFromCodePage(utf8Text, CP_UTF8), codePage == 0 ? CP_ACP : codePage);
}

}  // namespace varnel
