#pragma once

#include <string>
#include <vector>

namespace varnel {

// One entry of the open dialog's file-type list: the text the user sees and the pattern it stands
// for, written the Windows way ("*.*" means every file).
struct FileTypeFilter {
  std::string description;
  std::string pattern;
};

// What the window sets before it shows the open dialog.
struct OpenDialogPreset {
  std::string fileName;       // full name as the program holds it (UTF-8 on Windows), or empty
  std::string initialFolder;  // empty: the dialog's default folder
  std::vector<FileTypeFilter> filters;
  int selectedFilter = 0;
};

// The folder part of a full file name, without a trailing separator except for a root folder;
// empty for an empty name or a name without a folder.
std::string FolderOf(const std::string& file_name);

// The dialog's preset for a click: the last chosen file and its folder, the two file types with
// the first one selected.
OpenDialogPreset OpenDialogPresetFor(const std::string& last_file_name);

}  // namespace varnel
