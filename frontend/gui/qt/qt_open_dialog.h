#pragma once

#include <QPointer>

#include "open_dialog.h"

class QFileDialog;

namespace varnel {

// The open dialog drawn by Qt itself. The desktop-native dialogs that Qt hands over to on Linux
// refuse a typed name of a file that does not exist when they open files, and show the filter
// patterns their own way; Qt's own dialog meets every preset the window asks for.
//
// One dialog serves every click of its owner, filled from the preset each time. A dialog made
// per click would leave, at every use, pixmaps of its widgets in Qt's global pixmap cache under
// keys that no later dialog asks for (their palettes are new), so a shift of jobs would grow
// the window by kilobytes per chip until that cache's limit.
class QtOpenDialog : public OpenDialog {
 public:
  QtOpenDialog() = default;
  QtOpenDialog(const QtOpenDialog&) = delete;
  QtOpenDialog& operator=(const QtOpenDialog&) = delete;
  ~QtOpenDialog() override;

  std::optional<std::string> Execute(QWidget* owner, const OpenDialogPreset& preset) override;

 private:
  // The kept dialog, made anew only for another owner; the owner deletes it with itself.
  QFileDialog& DialogFor(QWidget* owner);

  QPointer<QFileDialog> dialog_;
  QWidget* owner_ = nullptr;
};

}  // namespace varnel
