// The Qt suites need one QApplication for the whole run, made before any test. They draw
// offscreen unless told otherwise, also when the build lists the tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mirel::InitApplication(app);
  return RUN_ALL_TESTS();
}
