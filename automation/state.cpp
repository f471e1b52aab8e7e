// The module's one state and the desktop connection it holds.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "screen/screen.h"

namespace automation {
namespace {

AutomationState state;

}  // namespace

AutomationState& State() {
  return state;
}

host::desktop::Desktop& Desktop() {
  if (!state.desktop) state.desktop = host::desktop::CreateDesktop();
  return *state.desktop;
}

void AfterEvent() {
  Desktop().Sync();
  screen::PumpAllMessages();
}

void AutomationReset() {
  if (state.accMonitoring) AccMonitorStop();
  state = AutomationState{};
}

}  // namespace automation
