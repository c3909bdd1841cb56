/*
 * Has Qt round fractional screen scales down: 1.75 becomes 1.
 */
#include "window_scaling.h"

#include <QGuiApplication>

namespace varnel {

void UseWholeScaleFactors() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

}  // namespace varnel
