// The accessibility facility's state, shared by its source files only.
#pragma once

#include <memory>

#include "host/access/access.h"

namespace host::access {

enum class BusState : uint8_t { Untried, Ready, Missing };

struct AccessState {
  std::unique_ptr<Accessibility> instance;
  // The AT-SPI library is set up once per process; whether that found its bus.
  BusState atspiBus = BusState::Untried;
  bool noBusReported = false;
};

AccessState& State();

}  // namespace host::access
