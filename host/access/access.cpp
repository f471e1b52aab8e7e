// The accessibility connection of the process, chosen on first use.
#include "host/access/access.h"

#include <cstdio>

#include "host/access/access_state.h"

namespace host::access {
namespace {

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
  // Made at first use, so that nothing runs before main.
  static AccessState state;
  return state;
}

std::unique_ptr<Accessibility> CreateEmpty() {
  return std::make_unique<Empty>();
}

Accessibility& Instance() {
  if (!State().instance) {
    State().instance = CreateAtspi();
    if (!State().instance) {
      if (!State().noBusReported)
        std::fprintf(stderr, "accessibility: no accessibility bus; no events and no objects\n");
      State().noBusReported = true;
      State().instance = CreateEmpty();
    }
  }
  return *State().instance;
}

void AccessPump() {
  if (State().instance) State().instance->Pump();
}

void AccessReset() {
  // The library stays set up: it can be set up only once in a process.
  State().instance.reset();
  State().noBusReported = false;
}

}  // namespace host::access
