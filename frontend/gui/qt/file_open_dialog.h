#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace varnel {

// One entry of the dialog's file-type list: the text the user sees and the pattern it stands for,
// written the Windows way ("*.*" means every file).
struct FileTypeFilter {
  std::string description;
  std::string pattern;
};

// What the window sets before it shows the open dialog.
struct OpenDialogPreset {
  std::string file_name;       // full name in the system's 8-bit encoding, or empty
  std::string initial_folder;  // empty: the dialog's default folder
  std::vector<FileTypeFilter> filters;
  int selected_filter = 0;
};

// The file-open dialog as the window sees it, so that tests can stand in for the user.
class FileOpenDialog {
 public:
  virtual ~FileOpenDialog() = default;
  // Shows the dialog modally; the chosen full file name, or nothing when the user cancelled.
  virtual std::optional<std::string> Execute(QWidget* owner, const OpenDialogPreset& preset) = 0;
};

}  // namespace varnel
