// The program's one event loop.
//
// Each facility tells the loop what wakes it: a file descriptor becoming ready, a timer
// reaching its deadline, a wake-up another thread signals, or a check made before every
// sleep.  The program sleeps in one place, the loop's poll, on every registered
// descriptor, for as long as the nearest deadline allows.  Every wait of the program is
// "run the loop until this holds or this time has come" (RunUntil); a look without
// waiting runs what is ready now (RunReady).
//
// Sources that are ready together run in the order they were given (Order), then in the
// order they were added.  A callback may itself wait: the run nests, and the nested run
// dispatches every ready source except the ones whose callbacks are running further out,
// which stay ready and run again once their callback has returned.  So no callback ever
// runs inside itself.
//
// Deadlines are on host::clock::MonotonicMs's clock.  With the fixed test clock a wait
// for a deadline advances the clock instead of sleeping, as host::clock::Sleep does, after
// a look at the descriptors.
//
// Everything but Wake belongs to the program's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace host::loop {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// A registered source; 0 is none.
using SourceId = int;

// The order of sources that are ready together: the order the program's dispatch has
// always taken, from the display's input to housekeeping.
enum class Order : int {
  Display = 0,
  Tone = 10,
  Media = 20,
  Midi = 30,
  Access = 40,
  Desktop = 50,
  Braille = 60,
  Sound = 70,
  Speech = 80,
  Housekeeping = 90,
};

// What a descriptor waits for, and what it reported.
enum : unsigned {
  kReadable = 1,
  kWritable = 2,
  kHangUp = 4,  // reported only: the other end closed, or an error
};

// Runs callback(ready) when the descriptor reports one of events (kHangUp is always
// reported).  The descriptor stays the caller's; remove the source before closing it.
SourceId AddDescriptor(int fd, unsigned events, Order order,
                       std::function<void(unsigned ready)> callback);
void SetDescriptorEvents(SourceId id, unsigned events);

// A timer, disarmed until SetTimer; it runs once when its deadline comes, and is then
// disarmed until set again.
SourceId AddTimer(Order order, std::function<void()> callback);
void SetTimer(SourceId id, uint64_t deadlineMs);  // kNever disarms
uint64_t TimerDeadline(SourceId id);

// A wake-up: Wake, from any thread, makes the loop run callback once on its thread (several
// Wakes before it runs make one run).
SourceId AddWake(Order order, std::function<void()> callback);
void Wake(SourceId id);

// A check, for what has no descriptor to wait on: want() is asked before every sleep
// and again after it.  Now ends the sleep (events a library has already read into its
// own queue); AtDispatch runs callback in every dispatch (RunReady, and whenever some
// source woke the loop) without waking it: work that is cheap and idle when nothing else
// happens.  A wait that merely reaches its deadline dispatches nothing.  No skips it.
enum class Want : uint8_t { No, AtDispatch, Now };
SourceId AddCheck(Order order, std::function<Want()> want, std::function<void()> callback);

// True while the source is registered.
bool Registered(SourceId id);

// Takes a source out; its callback may be running (it is not run again).
void Remove(SourceId id);

// Runs the sources that are ready now, without sleeping.
void RunReady();

// Runs the loop until done() holds or the deadline has come, sleeping between
// dispatches; done is asked after each dispatch.  A null done waits for the deadline.
// True when done() held.
bool RunUntil(const std::function<bool()>& done, uint64_t deadlineMs = kNever);

// Runs one source's callback now, as if it were ready, unless it is already running
// (false then): for a facility asked directly for what its source would do.
bool RunSourceNow(SourceId id);
// Runs work in the place of a source's callback, with the same guard: not while that
// source is running (false then), and the source does not run while work does.
bool RunInSource(SourceId id, const std::function<void()>& work);

// How many runs are active, nested in one another (0 outside any).
int Depth();

// Drops every source (their descriptors stay their owners').
void Reset();

}  // namespace host::loop
