// The console module's single state and its reset.
#include "console/console.h"

#include "console/console_state.h"

namespace console {
namespace {

ConsoleState state;

}  // namespace

ConsoleState& State() {
  return state;
}

void ConsoleReset() {
  state = ConsoleState{};
}

}  // namespace console
