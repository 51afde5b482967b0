// The platform services the module link works with, bundled so the port objects and the module
// exchange can be built against real services or test doubles alike.
#pragma once

#include "platform/clock.h"
#include "platform/operator_services.h"
#include "platform/serial_ports.h"
#include "platform/ui_dispatcher.h"
#include "protocol/protocol_log.h"

namespace mirel {

struct LinkServices {
  Clock& clock;
  SerialPortFactory& ports;
  OperatorServices& operatorServices;
  UiDispatcher& ui;
  ProtocolLog& protocol;
};

}  // namespace mirel
