#pragma once

#include <QString>

#include "error_display.h"

namespace varnel {

// The application title: the program file's name without its extension.
QString ApplicationTitle();

// The standard error display as a modal message box with an error icon and an OK button, owned by
// the active window.
class MessageBoxErrorDisplay : public ErrorDisplay {
 public:
  void Show(const std::string& text) override;
};

}  // namespace varnel
