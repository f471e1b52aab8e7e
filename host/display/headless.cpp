// The headless display: the grid stays in memory and keys come from ORVALO_KEYS.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "host/clock/clock.h"
#include "host/display/display.h"
#include "host/display/key_script.h"

namespace host::display {
namespace {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() {
    const char* keys = std::getenv("ORVALO_KEYS");
    std::string errors;
    if (keys != nullptr) {
      auto parsed = ParseKeyScript(keys, errors);
      inputs_.assign(parsed.begin(), parsed.end());
    }
    if (!errors.empty()) std::fputs(errors.c_str(), stderr);
    ArmWait();
  }

  const char* Name() const override { return "headless"; }
  bool Open(const GridView&, const WindowSettings&, std::string_view) override { return true; }
  void Close() override {}
  void SetTitle(std::string_view) override {}
  void Show(ShowCommand) override {}
  void PaintStretch(int, int, int) override {}
  void InvalidateAll() override {}
  void SetCaret(bool, int, int) override {}
  Modifiers KeyState() override { return held_; }

  bool PollEvent(Event& event) override {
    if (pending_.empty()) return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
  }

  bool WaitEvent() override {
    if (!pending_.empty()) return true;
    // The program blocks for a key: time passes until the next one is due.
    if (!FeedNext(/*mayWait=*/true)) {
      Event close;
      close.type = Event::Type::Close;
      pending_.push_back(close);
    }
    return true;
  }

  void Paused() override {
    if (pending_.empty()) FeedNext(/*mayWait=*/false);
  }

  void PostWake(int message) override {
    Event wake;
    wake.type = Event::Type::Wake;
    wake.message = message;
    pending_.push_back(wake);
  }

 private:
  // Moves the next keystroke into the pending events; Wait items hold it back until
  // their time has passed, which a blocked program waits out.
  bool FeedNext(bool mayWait) {
    while (!inputs_.empty() && inputs_.front().kind == ScriptedInput::Kind::Wait) {
      if (!waitArmed_) {
        waitArmed_ = true;
        releaseAt_ = host::clock::MonotonicMs() + inputs_.front().waitMs;
      }
      uint64_t now = host::clock::MonotonicMs();
      if (now < releaseAt_) {
        if (!mayWait) return false;
        host::clock::Sleep(static_cast<uint32_t>(releaseAt_ - now));
      }
      waitArmed_ = false;
      inputs_.pop_front();
      ArmWait();
    }
    if (inputs_.empty()) return false;
    held_ = inputs_.front().mods;
    for (const Event& e : inputs_.front().events) pending_.push_back(e);
    inputs_.pop_front();
    ArmWait();
    return true;
  }

  // A wait counts from the moment the key before it was handed over (or from the start).
  void ArmWait() {
    if (inputs_.empty() || inputs_.front().kind != ScriptedInput::Kind::Wait || waitArmed_) return;
    waitArmed_ = true;
    releaseAt_ = host::clock::MonotonicMs() + inputs_.front().waitMs;
  }

  std::deque<ScriptedInput> inputs_;
  std::deque<Event> pending_;
  Modifiers held_;
  bool waitArmed_ = false;
  uint64_t releaseAt_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadless() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace host::display
