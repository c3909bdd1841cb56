#pragma once

namespace varnel {

// Lets Qt scale the program's widgets by whole multiples only (1 at 120 dpi, 2 at 240 dpi); the
// window scales its 120-dpi layout by the rest itself, in whole device pixels. With a fractional
// factor such as 1.25, Qt would place every widget at whole logical pixels and round them again
// on the way to the screen, so no size of the table came out exact, and widgets drawn in logical
// pixels would be scaled up as bitmaps. Call before the application object is created. A scale
// factor the user forces (QT_SCALE_FACTOR, QT_SCALE_FACTOR_ROUNDING_POLICY) still applies.
void UseWholeScaleFactors();

}  // namespace varnel
