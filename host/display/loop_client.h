// How a display backend takes part in the event loop (host/loop).
#pragma once

#include <functional>
#include <vector>

#include "host/loop/loop.h"

namespace host::display {

// The backends of this module implement it beside Backend; the screen module finds it
// with dynamic_cast and, for a backend without it, asks at every dispatch.
class LoopClient {
 public:
  virtual ~LoopClient() = default;
  // Registers with the loop what wakes this display: its descriptors, timers and checks.
  // onInput runs on the loop whenever events may be waiting, and takes them with
  // Backend::PollEvent; the display is also repainted from there.  The screen module
  // attaches the open window and detaches it before Close.
  virtual void Attach(std::function<void()> onInput) = 0;
  virtual void Detach() {
    for (host::loop::SourceId id : sources_) host::loop::Remove(id);
    sources_.clear();
  }
  // The program is blocked for a key with its key queue empty (a headless run hands over
  // its scripted keys only then), or no longer.
  virtual void SetWaitingForKey(bool waiting) { (void)waiting; }

 protected:
  // What Attach registered, for Detach to take out.
  std::vector<host::loop::SourceId> sources_;
};

}  // namespace host::display
