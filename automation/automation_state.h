// The automation module's state, shared by its source files only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "automation/automation.h"
#include "host/access/access.h"
#include "host/desktop/desktop.h"
#include "host/port/port.h"
#include "host/process/spawn.h"

namespace automation {

struct AutomationState {
  std::unique_ptr<host::desktop::Desktop> desktop;  // made on first use
  // The program started with captured output: its input a pipe held open and never
  // written (as a console program started this way expects), its output and error pipes
  // read when the script asks.
  std::unique_ptr<host::process::Child> captured;
  // The start of a UTF-8 sequence that a pipe read cut off, kept for the next read.
  std::string heldOutput;
  std::string heldError;

  // Accessibility: the event ring (the writer never looks at the read index), the
  // current object and what was last read of it.
  struct AccEventEntry {
    int32_t eventCode = 0;
    std::unique_ptr<host::access::Object> object;
    bool operator==(const AccEventEntry&) const = default;
  };
  std::array<AccEventEntry, kAccEventQueueSize> accEventQueue;
  size_t accWriteIndex = 0;
  size_t accReadIndex = 0;
  bool accMonitoring = false;
  std::unique_ptr<host::access::Object> accObject;
  AccProperties accProperties;

  // The sensor matrix.
  std::unique_ptr<host::port::PortLibrary> portLibrary;
  uint8_t sensorBaseline = 0;
  std::array<bool, kSensorCount> sensorStates{};
  bool operator==(const AutomationState&) const = default;
};

AutomationState& State();

// The desktop, connected on first use.
host::desktop::Desktop& Desktop();

// After each synthesised event: the system has taken it, and keys that landed in the
// program's own window are handled now.
void AfterEvent();

}  // namespace automation
