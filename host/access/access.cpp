// The accessibility connection of the process, chosen on first use.
#include "host/access/access.h"

#include <cstdio>

#include "host/access/access_state.h"

namespace host::access {
namespace {

AccessState state;

class Empty : public Accessibility {
 public:
  const char* Name() const override { return "none"; }
  bool StartEvents(EventSink) override { return false; }
  void StopEvents() override {}
  void Pump() override {}
  bool Alive(const Object&) override { return false; }
  std::unique_ptr<Object> ObjectAtPoint(int, int, const std::vector<WindowHint>&) override {
    return nullptr;
  }
  Properties Read(const Object&) override { return {}; }
};

}  // namespace

AccessState& State() {
  return state;
}

std::unique_ptr<Accessibility> CreateEmpty() {
  return std::make_unique<Empty>();
}

Accessibility& Instance() {
  if (!state.instance) {
    state.instance = CreateAtspi();
    if (!state.instance) {
      if (!state.noBusReported)
        std::fprintf(stderr, "accessibility: no accessibility bus; no events and no objects\n");
      state.noBusReported = true;
      state.instance = CreateEmpty();
    }
  }
  return *state.instance;
}

void AccessPump() {
  if (state.instance) state.instance->Pump();
}

void AccessReset() {
  // The library stays set up: it can be set up only once in a process.
  state.instance.reset();
  state.noBusReported = false;
}

}  // namespace host::access
