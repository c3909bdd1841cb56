#pragma once

#include "open_dialog.h"

namespace varnel {

// The open dialog drawn by Qt itself. The desktop-native dialogs that Qt hands over to on Linux
// refuse a typed name of a file that does not exist when they open files, and show the filter
// patterns their own way; Qt's own dialog meets every preset the window asks for.
class QtOpenDialog : public OpenDialog {
 public:
  std::optional<std::string> Execute(QWidget* owner, const OpenDialogPreset& preset) override;
};

}  // namespace varnel
