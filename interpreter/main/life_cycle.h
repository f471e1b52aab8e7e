// The life cycle of the modules: one start, one reset and one stop, each walking the
// modules in layer order, used by both programs and by the tests alike.
#pragma once

namespace interpreter {

// The first thing a program does: the process-wide settings, then every module in its
// start state (ResetModules).
void StartModules();

// Puts every module back in its start state: StopModules, then each module's one reset
// from the bottom layer up (host::HostReset for every host facility, then screen,
// engines, speech, console, net, automation, interpreter), so a module's reset finds the
// modules below it fresh.
void ResetModules();

// Closes what the modules hold open, from the top layer down, after the trace: the trace
// first, so that nothing the closing does reaches it; then the script's channels, the
// network, the sound device, the engines, the window and the host's media devices.
// Never waits and never ends the program; runs after the run, however it ended.
void StopModules();

}  // namespace interpreter
