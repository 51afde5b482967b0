// The picture of a measured attenuation and group delay against the characteristic files that
// the path was set with: their points and the spline through them, and the measured values
// moved by the constant that fits them best to the file (the path's flat loss and delay), which
// the legend states.
#pragma once

#include <string>

#include "channel/meters/response_meter.h"

namespace mirel::meters {

struct PlotRequest {
  std::string path;            // the PNG to write
  std::string amplitudeFile;   // empty: none
  std::string groupDelayFile;  // empty: none
  const Response& response;    // group delay relative to 1850 Hz
};

// The error text, or empty when the picture was written.
std::string WriteResponsePlot(const PlotRequest& request);

}  // namespace mirel::meters
