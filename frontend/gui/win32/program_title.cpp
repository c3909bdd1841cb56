#include "program_title.h"

#include <windows.h>

namespace varnel {

std::string ProgramTitle() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, length);
  const std::string::size_type folder_end = name.find_last_of("\\/");
  if (folder_end != std::string::npos) name.erase(0, folder_end + 1);
  const std::string::size_type extension = name.find_last_of('.');
  if (extension != std::string::npos && extension > 0) name.erase(extension);
  return name;
}

}  // namespace varnel
