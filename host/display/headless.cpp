// The headless display: the grid stays in memory and keys come from ORVALO_KEYS, then
// from ORVALO_KEYS_FILE.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "host/clock/clock.h"
#include "host/display/display.h"
#include "host/display/key_script.h"
#include "host/display/loop_client.h"

namespace host::display {
namespace {

class HeadlessBackend final : public Backend, public LoopClient {
 public:
  HeadlessBackend() {
    const char* keys = std::getenv("ORVALO_KEYS");
    std::string errors;
    if (keys != nullptr) {
      auto parsed = ParseKeyScript(keys, errors);
      inputs_.assign(parsed.begin(), parsed.end());
    }
    if (!errors.empty()) std::fputs(errors.c_str(), stderr);
    const char* file = std::getenv("ORVALO_KEYS_FILE");
    if (file != nullptr && *file != '\0') {
      // Non-blocking, so that opening a named pipe does not wait for its writer and a
      // pause can look for a key without stopping.
      keysFile_ = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (keysFile_ < 0) std::fprintf(stderr, "display: cannot read keys from %s\n", file);
    }
    ArmWait();
  }
  ~HeadlessBackend() override {
    Detach();
    if (keysFile_ >= 0) close(keysFile_);
  }
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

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
    if (!FeedNext(/*mayWait=*/true)) PushClose();
    return true;
  }

  // The events are taken whenever some are pending; while the program waits for a key,
  // the next scripted key is handed over, its Wait item waited out on the loop's clock,
  // and a keys file that holds nothing yet is watched.
  void Attach(std::function<void()> onInput) override {
    Detach();
    using host::loop::Want;
    sources_.push_back(host::loop::AddCheck(
        host::loop::Order::Display,
        [this] {
          if (waitingForKey_ && pending_.empty()) Feed();
          return pending_.empty() ? Want::No : Want::Now;
        },
        onInput));
    releaseTimer_ = host::loop::AddTimer(host::loop::Order::Display, [] {});
    sources_.push_back(releaseTimer_);
    if (keysFile_ >= 0) {
      keysSource_ =
          host::loop::AddDescriptor(keysFile_, 0, host::loop::Order::Display, [](unsigned) {});
      sources_.push_back(keysSource_);
    }
  }

  void Paused() override {
    if (pending_.empty()) FeedNext(/*mayWait=*/false);
  }

  void SetWaitingForKey(bool waiting) override {
    waitingForKey_ = waiting;
    if (!waiting) {
      host::loop::SetTimer(releaseTimer_, host::loop::kNever);
      host::loop::SetDescriptorEvents(keysSource_, 0);
    }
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
    if (inputs_.empty()) ReadKeysFile(mayWait);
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

  // Takes the whole lines that the keys file holds now, waiting for one when the program
  // blocks for a key: a writer that writes one key at a time sees it leave the pipe when
  // the program wants it.  At the end of the file its last line counts too, and no more
  // keys come.
  void ReadKeysFile(bool mayWait) {
    while (keysFile_ >= 0 && inputs_.empty()) {
      char buffer[4096];
      ssize_t got = read(keysFile_, buffer, sizeof buffer);
      if (got > 0) {
        keysText_.append(buffer, static_cast<size_t>(got));
        size_t end = keysText_.rfind('\n');
        if (end == std::string::npos) continue;
        std::string errors;
        auto parsed = ParseKeyScript(std::string_view(keysText_).substr(0, end), errors);
        if (!errors.empty()) std::fputs(errors.c_str(), stderr);
        inputs_.insert(inputs_.end(), parsed.begin(), parsed.end());
        keysText_.erase(0, end + 1);
        ArmWait();
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) {
        if (!mayWait) return;
        pollfd wait{keysFile_, POLLIN, 0};
        poll(&wait, 1, -1);
        continue;
      }
      // The writer has gone (or the file has ended): no more keys will come.
      host::loop::Remove(keysSource_);
      keysSource_ = 0;
      close(keysFile_);
      keysFile_ = -1;
      std::string errors;
      auto parsed = ParseKeyScript(keysText_, errors);
      if (!errors.empty()) std::fputs(errors.c_str(), stderr);
      inputs_.insert(inputs_.end(), parsed.begin(), parsed.end());
      keysText_.clear();
      ArmWait();
    }
  }

  // Hands over the next key without blocking; a Wait item not yet over sets the timer to
  // its end and an empty keys file is watched, and the loop comes back here when either
  // is due.  Without more keys the window closes.
  void Feed() {
    if (FeedNext(/*mayWait=*/false)) return;
    if (!inputs_.empty()) {
      host::loop::SetTimer(releaseTimer_, releaseAt_);
    } else if (keysFile_ >= 0) {
      host::loop::SetDescriptorEvents(keysSource_, host::loop::kReadable);
    } else {
      PushClose();
    }
  }

  void PushClose() {
    Event close;
    close.type = Event::Type::Close;
    pending_.push_back(close);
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
  int keysFile_ = -1;
  std::string keysText_;  // the keys file's text after its last whole line
  bool waitingForKey_ = false;
  host::loop::SourceId releaseTimer_ = 0;
  host::loop::SourceId keysSource_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadless() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace host::display
