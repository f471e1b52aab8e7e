// The event loop on poll(2), with one eventfd for every wake-up.
#include "host/loop/loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/clock/clock.h"

namespace host::loop {
namespace {

// A Source uses only the fields of its kind: fd, events and onReady for Descriptor, deadline for
// Timer, woken for Wake, want for Check.
enum class Kind : uint8_t { Descriptor, Timer, Wake, Check };

struct Source {
  SourceId id = 0;
  Kind kind = Kind::Timer;
  int order = 0;
  int fd = -1;
  unsigned events = 0;
  // Stays kNever while disarmed, and is set back to kNever just before the callback runs, so each
  // SetTimer gives at most one run.
  uint64_t deadline = kNever;
  std::function<void(unsigned)> onReady;  // descriptors
  std::function<void()> callback;         // the others
  std::function<Want()> want;             // checks
  // Shared with the wakeFlags map so Wake can set it from another thread; the loop reads and
  // clears it atomically.
  std::shared_ptr<std::atomic<bool>> woken;
  // True while the callback runs; nested dispatches skip a running source, which keeps a callback
  // from running inside itself.
  bool running = false;
  // Set by Remove; the Source stays in the list, and pointers to it stay valid, until no dispatch
  // is under way.
  bool removed = false;
};

struct LoopState {
  // Add appends with rising ids, so the list is in id order; only DropRemoved erases from it.
  std::vector<std::unique_ptr<Source>> sources;  // by id
  SourceId lastId = 0;
  int depth = 0;
  int dispatching = 0;  // dispatches under way, nested ones included
  // The wake-ups, shared with other threads.
  std::mutex wakeMutex;
  std::unordered_map<SourceId, std::shared_ptr<std::atomic<bool>>> wakeFlags;
  // Stays -1 until the first WakeFd call creates the eventfd.
  int wakeFd = -1;
};

// Never destroyed: sources are taken out by the destructors of other modules' state,
// which may run after this file's would.
LoopState& State() {
  static LoopState& state = *new LoopState;
  return state;
}

int WakeFd() {
  LoopState& state = State();
  std::lock_guard<std::mutex> lock(state.wakeMutex);
  // Non-blocking, so Iterate can empty the counter by reading until a read fails.
  if (state.wakeFd < 0) state.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return state.wakeFd;
}

// A removed source is not found even while it is still in the list, so every public call treats it
// as gone.
Source* Find(SourceId id) {
  for (auto& source : State().sources)
    if (source->id == id && !source->removed) return source.get();
  return nullptr;
}

// Ids start at 1, since 0 means none, and are never reused; a dispatch already under way does not
// look at the new source.
Source& Add(Kind kind, Order order) {
  LoopState& state = State();
  auto source = std::make_unique<Source>();
  source->id = ++state.lastId;
  source->kind = kind;
  source->order = static_cast<int>(order);
  state.sources.push_back(std::move(source));
  return *state.sources.back();
}

// Sources taken out are dropped once no dispatch holds them.
void DropRemoved() {
  LoopState& state = State();
  // Erasing now would free Sources that a ready list or a running callback still points to; the
  // last Dispatching to end erases them.
  if (state.dispatching > 0) return;
  std::erase_if(state.sources, [](const std::unique_ptr<Source>& s) { return s->removed; });
}

// Marks a callback as running for its lifetime, also when it throws.
class Running {
 public:
  explicit Running(Source& source) : source_(source) { source_.running = true; }
  ~Running() { source_.running = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  Source& source_;
};

class Dispatching {
 public:
  Dispatching() { ++State().dispatching; }
  ~Dispatching() {
    --State().dispatching;
    DropRemoved();
  }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;
};

// Only idle sources are polled, timed, checked or run.
bool Idle(const Source& source) {
  return !source.removed && !source.running;
}

short PollEvents(unsigned events) {
  short result = 0;
  if (events & kReadable) result |= POLLIN;
  if (events & kWritable) result |= POLLOUT;
  return result;
}

unsigned ReadyOf(short revents) {
  unsigned ready = 0;
  if (revents & POLLIN) ready |= kReadable;
  if (revents & POLLOUT) ready |= kWritable;
  // poll reports hang-up, error and an invalid descriptor even when they were not asked for; all
  // three become kHangUp.
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) ready |= kHangUp;
  return ready;
}

struct Ready {
  Source* source;
  unsigned events;
};

void RunOne(const Ready& item) {
  Source& source = *item.source;
  // Checked again here, because an earlier callback in the same list may have removed this source.
  if (!Idle(source)) return;
  Running running(source);
  if (source.kind == Kind::Descriptor) {
    auto callback = source.onReady;  // the callback may take its source out
    callback(item.events);
  } else {
    auto callback = source.callback;
    callback();
  }
}

// One dispatch: looks at every idle source, sleeping up to the deadline when none is
// ready (not at all with deadline 0), then runs the ready ones in their order.
void Iterate(uint64_t deadline) {
  LoopState& state = State();
  Dispatching dispatching;
  std::vector<Ready> ready;
  std::vector<pollfd> fds;
  std::vector<Source*> polled;
  // Slot 0 is always the wake eventfd, so fds[i] belongs to polled[i - 1].
  fds.push_back({WakeFd(), POLLIN, 0});
  // Starts at the caller's deadline: RunReady's 0 makes the poll only look, and RunUntil's
  // deadline bounds the sleep.
  uint64_t nearest = deadline;
  // The list may grow while the checks run; the new sources wait for the next dispatch.
  size_t count = state.sources.size();
  for (size_t i = 0; i < count; ++i) {
    Source& source = *state.sources[i];
    if (!Idle(source)) continue;
    switch (source.kind) {
      case Kind::Descriptor:
        if (source.events == 0) break;
        fds.push_back({source.fd, PollEvents(source.events), 0});
        polled.push_back(&source);
        break;
      case Kind::Timer:
        nearest = std::min(nearest, source.deadline);
        break;
      case Kind::Wake:
        // A pending wake, or a check wanting Now, makes the poll only look, not sleep.
        if (source.woken->load()) nearest = 0;
        break;
      case Kind::Check:
        if (source.want() == Want::Now) nearest = 0;
        break;
    }
  }
  uint64_t now = host::clock::MonotonicMs();
  // With -1 the poll waits for a descriptor or the eventfd; with nearest 1500 and now 1000 it
  // waits 500 ms, and longer waits are cut to 2^30 ms.
  int timeout = -1;
  if (nearest <= now) {
    timeout = 0;
  } else if (nearest != kNever) {
    timeout = static_cast<int>(std::min<uint64_t>(nearest - now, 1u << 30));
  }
  // The fixed clock moves only when told: a look at the descriptors, then the time.
  bool fixed = host::clock::IsFixed() && timeout > 0;
  int got = poll(fds.data(), fds.size(), fixed ? 0 : timeout);
  // After EINTR got stays negative, so the fixed clock is not advanced and the eventfd is not
  // drained.
  if (got < 0 && errno != EINTR) got = 0;
  if (fixed && got == 0) host::clock::Sleep(static_cast<uint32_t>(timeout));
  // Emptying the counter keeps the next poll from returning at once; the flags, not the counter,
  // decide which wake sources run.
  if (got > 0 && fds[0].revents != 0) {
    uint64_t value;
    while (read(fds[0].fd, &value, sizeof value) > 0) {
    }
  }
  for (size_t i = 1; i < fds.size(); ++i) {
    unsigned events = ReadyOf(fds[i].revents);
    if (events != 0) ready.push_back({polled[i - 1], events});
  }
  // The time is read again after the sleep, so a timer whose deadline passed during it runs in
  // this dispatch.
  now = host::clock::MonotonicMs();
  std::vector<Ready> atDispatch;
  for (size_t i = 0; i < count; ++i) {
    Source& source = *state.sources[i];
    if (!Idle(source)) continue;
    if (source.kind == Kind::Timer && source.deadline <= now) {
      // Disarmed before the callback runs, so the callback can call SetTimer again for a next run.
      source.deadline = kNever;
      ready.push_back({&source, 0});
    } else if (source.kind == Kind::Wake && source.woken->exchange(false)) {
      ready.push_back({&source, 0});
    } else if (source.kind == Kind::Check) {
      // AtDispatch callbacks are held apart until it is known whether anything else is ready.
      Want want = source.want();
      if (want == Want::Now) ready.push_back({&source, 0});
      if (want == Want::AtDispatch) atDispatch.push_back({&source, 0});
    }
  }
  // A wait that has only reached its own deadline dispatches nothing: its caller goes on.
  if (!ready.empty() || deadline == 0)
    ready.insert(ready.end(), atDispatch.begin(), atDispatch.end());
  std::stable_sort(ready.begin(), ready.end(), [](const Ready& a, const Ready& b) {
    if (a.source->order != b.source->order) return a.source->order < b.source->order;
    return a.source->id < b.source->id;
  });
  // A callback that waits nests another Iterate, which skips the running source but may run later
  // items of this list.
  for (const Ready& item : ready) RunOne(item);
}

class NestedRun {
 public:
  // Counts active RunUntil calls for Depth; Iterate itself does not read it.
  NestedRun() { ++State().depth; }
  ~NestedRun() { --State().depth; }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;
};

}  // namespace

SourceId AddDescriptor(int fd, unsigned events, Order order,
                       std::function<void(unsigned ready)> callback) {
  Source& source = Add(Kind::Descriptor, order);
  source.fd = fd;
  // kHangUp is dropped because poll reports hang-ups without being asked.
  source.events = events & (kReadable | kWritable);
  source.onReady = std::move(callback);
  return source.id;
}

void SetDescriptorEvents(SourceId id, unsigned events) {
  // Unknown, removed or other-kind ids are ignored; events 0 keeps the descriptor out of the poll
  // until it is set again.
  if (Source* source = Find(id); source != nullptr && source->kind == Kind::Descriptor)
    source->events = events & (kReadable | kWritable);
}

SourceId AddTimer(Order order, std::function<void()> callback) {
  Source& source = Add(Kind::Timer, order);
  source.callback = std::move(callback);
  return source.id;
}

void SetTimer(SourceId id, uint64_t deadlineMs) {
  if (Source* source = Find(id); source != nullptr && source->kind == Kind::Timer)
    source->deadline = deadlineMs;
}

uint64_t TimerDeadline(SourceId id) {
  Source* source = Find(id);
  // Gives kNever both for a disarmed timer and for an id that is not a live timer.
  return source != nullptr && source->kind == Kind::Timer ? source->deadline : kNever;
}

SourceId AddWake(Order order, std::function<void()> callback) {
  // The eventfd exists before the flag is registered, so Wake never finds a flag while wakeFd is
  // still -1.
  WakeFd();
  Source& source = Add(Kind::Wake, order);
  source.callback = std::move(callback);
  source.woken = std::make_shared<std::atomic<bool>>(false);
  LoopState& state = State();
  std::lock_guard<std::mutex> lock(state.wakeMutex);
  state.wakeFlags[source.id] = source.woken;
  return source.id;
}

void Wake(SourceId id) {
  LoopState& state = State();
  std::lock_guard<std::mutex> lock(state.wakeMutex);
  auto found = state.wakeFlags.find(id);
  if (found == state.wakeFlags.end()) return;
  // Only the first Wake after the flag was cleared writes the eventfd; later ones merge into the
  // same run.
  if (found->second->exchange(true)) return;  // already on its way
  uint64_t one = 1;
  ssize_t written = write(state.wakeFd, &one, sizeof one);
  (void)written;  // a full counter wakes the loop as well
}

SourceId AddCheck(Order order, std::function<Want()> want, std::function<void()> callback) {
  Source& source = Add(Kind::Check, order);
  source.want = std::move(want);
  source.callback = std::move(callback);
  return source.id;
}

bool Registered(SourceId id) {
  return Find(id) != nullptr;
}

void Remove(SourceId id) {
  Source* source = Find(id);
  if (source == nullptr) return;
  source->removed = true;
  if (source->kind == Kind::Wake) {
    LoopState& state = State();
    std::lock_guard<std::mutex> lock(state.wakeMutex);
    // The entry is erased under the mutex, so a later Wake from another thread finds nothing and
    // writes nothing.
    state.wakeFlags.erase(id);
  }
  DropRemoved();
}

void RunReady() {
  Iterate(0);
}

bool RunUntil(const std::function<bool()>& done, uint64_t deadlineMs) {
  NestedRun nested;
  while (true) {
    // done is asked before the first dispatch, so a condition that already holds returns true with
    // no dispatch at all.
    if (done && done()) return true;
    if (host::clock::MonotonicMs() >= deadlineMs) return false;
    Iterate(deadlineMs);
  }
}

bool RunSourceNow(SourceId id) {
  Source* source = Find(id);
  if (source == nullptr || source->running) return false;
  // Counted as a dispatch, so a source that removes itself in its callback stays allocated until
  // RunOne returns.
  Dispatching dispatching;
  // A pending deadline or wake flag is cleared first, so the source does not run again in the next
  // dispatch for the same cause.
  if (source->kind == Kind::Timer) source->deadline = kNever;
  if (source->kind == Kind::Wake) source->woken->store(false);
  RunOne({source, 0});
  return true;
}

bool RunInSource(SourceId id, const std::function<void()>& work) {
  Source* source = Find(id);
  if (source == nullptr || source->running) return false;
  Dispatching dispatching;
  // work runs with the source marked running, so nested dispatches inside work skip the source.
  Running running(*source);
  work();
  return true;
}

int Depth() {
  return State().depth;
}

void Reset() {
  LoopState& state = State();
  // Sources are only marked, not erased, so a Reset from inside a callback leaves the sources a
  // dispatch holds allocated until that dispatch ends.
  for (auto& source : state.sources) source->removed = true;
  {
    std::lock_guard<std::mutex> lock(state.wakeMutex);
    state.wakeFlags.clear();
  }
  DropRemoved();
}

}  // namespace host::loop
