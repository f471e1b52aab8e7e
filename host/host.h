// The host layer's one reset: each facility keeps its state in one struct of its own
// (the clock, the trace, audio, media, MIDI, processes, accessibility, the system voices,
// the mbrola child, the Braille display, the desktop's media controls), and this puts
// every one of them back in its start state, in that order.
#pragma once

namespace host {

// What each facility keeps across it, because the process keeps it: the children still
// running (host::process), whether the accessibility library found its bus (it is set up
// once per process), the system voices' libraries (started once: espeak-ng's terminate
// can wait for good), SDL audio's count of restarts with the outputs now open (they
// belong to their owners, which the modules above close before this runs), and the folder
// listings that path lookups keep (each checked against its folder at every use).
void HostReset();

}  // namespace host
