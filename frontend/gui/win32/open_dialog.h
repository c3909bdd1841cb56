#pragma once

#include <windows.h>
// commdlg.h needs the types of windows.h.
#include <commdlg.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/open_dialog_preset.h"

namespace varnel {

// The system's file-open dialog, filled from the window's preset. Its wide form: the name the
// user picks or types reaches the job exactly, in UTF-8, whatever the ANSI code page lacks. The
// structure points into the buffers beside it, so it lives with them.
class OpenDialog {
 public:
  OpenDialog(HWND owner, const OpenDialogPreset& preset);
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  const OPENFILENAMEW& Fields() const { return fields_; }
  // Shows the dialog modally: the chosen full name, or nothing when the user cancelled. Throws
  // VarnelError when the dialog could not be shown.
  std::optional<std::string> Show();

 private:
  std::wstring filter_;
  std::wstring initialFolder_;
  std::vector<wchar_t> fileName_;
  OPENFILENAMEW fields_ = {};
};

}  // namespace varnel
