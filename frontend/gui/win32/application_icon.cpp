#include "application_icon.h"

namespace varnel {

HICON ApplicationIcon(HINSTANCE instance, IconSize size) {
  const bool small_icon = size == IconSize::kSmall;
  const int width = GetSystemMetrics(small_icon ? SM_CXSMICON : SM_CXICON);
  const int height = GetSystemMetrics(small_icon ? SM_CYSMICON : SM_CYICON);
  // The image nearest that size out of the icon's several, rather than one size scaled.
  auto* icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kApplicationIconId),
                                             IMAGE_ICON, width, height, LR_SHARED));
  return icon != nullptr ? icon : LoadIcon(nullptr, IDI_APPLICATION);
}

}  // namespace varnel
