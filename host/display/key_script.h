// The key script of ORVALO_KEYS, parsed into keystrokes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/display/display.h"

namespace host::display {

// One thing the simulated user does: a keystroke (its events), a wait, or a chord.
struct ScriptedInput {
  enum class Kind { Keystroke, Wait };
  Kind kind = Kind::Keystroke;
  uint32_t waitMs = 0;
  Modifiers mods;             // held while the keystroke is taken from the queue
  std::vector<Event> events;  // in the order the window receives them
};

// Parses the key script; names it cannot read are reported in errors and skipped.
std::vector<ScriptedInput> ParseKeyScript(std::string_view script, std::string& errors);

}  // namespace host::display
