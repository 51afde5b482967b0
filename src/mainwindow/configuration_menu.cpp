// The configuration menu and the whole-configuration load.
#include "mainwindow/tform1.h"

namespace mirel {

void TForm1::ApplyConfigurationFile(const std::string&) {}

void TForm1::WireConfigurationMenu() {}

}  // namespace mirel
