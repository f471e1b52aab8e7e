// The console module: the speaking screen tools (field editor, menus, screen review).
#pragma once

namespace console {

// Puts the module back to its state at program start; for tests.
void ConsoleReset();

}  // namespace console
