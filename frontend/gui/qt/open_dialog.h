#pragma once

#include <optional>
#include <string>

#include "gui/open_dialog_preset.h"

class QWidget;

namespace varnel {

// The file-open dialog as the Qt window sees it, so that tests can stand in for the user.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // Shows the dialog modally; the chosen full file name, or nothing when the user cancelled.
  virtual std::optional<std::string> Execute(QWidget* owner, const OpenDialogPreset& preset) = 0;
};

}  // namespace varnel
