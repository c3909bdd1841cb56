#include <gtest/gtest.h>
#include <QApplication>

#include "window_scaling.h"

// Widgets need an application object for the whole run; the platform comes from QT_QPA_PLATFORM.
// Listing the tests (CTest's discovery at build time) needs none, and may run without a display.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Scaled as the program is.
  varnel::UseWholeScaleFactors();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
