// pelta-meter built without Qt draws no pictures.
#include "response_plot.h"

namespace mirel::meters {

std::string WriteResponsePlot(const PlotRequest& request) {
  return "cannot draw " + request.path + ": this pelta-meter was built without Qt";
}

}  // namespace mirel::meters
