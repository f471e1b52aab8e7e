// The automation module's state, shared by its source files only.
#pragma once

#include <memory>
#include <string>

#include "host/desktop/desktop.h"
#include "host/process/spawn.h"

namespace automation {

struct AutomationState {
  std::unique_ptr<host::desktop::Desktop> desktop;  // made on first use
  std::unique_ptr<host::process::CapturedProcess> captured;
  // The start of a UTF-8 sequence that a pipe read cut off, kept for the next read.
  std::string heldOutput;
  std::string heldError;
};

AutomationState& State();

// The desktop, connected on first use.
host::desktop::Desktop& Desktop();

// After each synthesised event: the system has taken it, and keys that landed in the
// program's own window are handled now.
void AfterEvent();

}  // namespace automation
