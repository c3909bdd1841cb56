#include "gui/open_dialog_preset.h"

#include <string_view>

namespace varnel {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

bool IsSeparator(char c) {
  return std::string_view(kSeparators).find(c) != std::string_view::npos;
}

// "C:" names a drive, not a folder: its root is "C:\\".
bool IsDriveName(const std::string& folder) {
#ifdef _WIN32
  return folder.size() == 2 && folder[1] == ':';
#else
  (void)folder;
  return false;
#endif
}

}  // namespace

std::string FolderOf(const std::string& file_name) {
  const std::string::size_type name_start = file_name.find_last_of(kSeparators);
  if (name_start == std::string::npos) return {};
  // Repeated separators before the name ("a//b") end the folder, they are not part of it.
  std::string::size_type folder_end = name_start;
  while (folder_end > 0 && IsSeparator(file_name[folder_end - 1])) --folder_end;
  const std::string folder = file_name.substr(0, folder_end);
  // A file in a root folder ("/x.bin", "C:\\x.bin"): the root keeps its separator.
  if (folder.empty() || IsDriveName(folder)) {
    return file_name.substr(0, folder_end + 1);
  }
  return folder;
}

OpenDialogPreset OpenDialogPresetFor(const std::string& last_file_name) {
  OpenDialogPreset preset;
  preset.fileName = last_file_name;
  preset.initialFolder = FolderOf(last_file_name);
  preset.filters = {{"Bin File(*.bin)", "*.bin"}, {"All Files(*.*)", "*.*"}};
  preset.selectedFilter = 0;
  return preset;
}

}  // namespace varnel
