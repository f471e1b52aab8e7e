// The idle work's place on the event loop, for the module that installs the work.
#pragma once

#include <functional>

namespace screen {

// Runs work in the place of the idle step (ScreenSetIdleWork), with its guard: not while
// the step runs (false then), and the step does not run inside work, however work waits.
bool ScreenRunIdleWork(const std::function<void()>& work);

}  // namespace screen
