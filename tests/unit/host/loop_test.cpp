// The event loop over real descriptors, timers and wake-ups from other threads.
#include "host/loop/loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/clock/clock.h"
#include "support/fixture.h"

namespace {

using host::loop::Order;

// Each test starts from reset shared and loop state with a fresh pipe. TearDown resets the loop
// before closing the pipe, so no source is left on a closed descriptor.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    host::loop::Reset();
    ASSERT_EQ(pipe(pipe_), 0);
  }
  void TearDown() override {
    host::loop::Reset();
    close(pipe_[0]);
    close(pipe_[1]);
  }
  void WriteByte(char c) { ASSERT_EQ(write(pipe_[1], &c, 1), 1); }
  // One read of at most 64 bytes; end of file or an error gives an empty string.
  std::string ReadAll() {
    char buffer[64];
    ssize_t got = read(pipe_[0], buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
  }
  // A test that closes an end itself sets it to -1, so TearDown's close cannot hit a descriptor
  // reused by something else.
  int pipe_[2] = {-1, -1};
};

// The same clock the loop's deadlines are measured on, which the fixed-clock test relies on.
uint64_t Now() {
  return host::clock::MonotonicMs();
}

// RunReady does not wait: with nothing written the callback is not called. Both bytes written
// before the second RunReady arrive in one callback.
TEST_F(LoopTest, DescriptorRunsWhenReadableAndNotBefore) {
  std::string seen;
  host::loop::AddDescriptor(pipe_[0], host::loop::kReadable, Order::Display, [&](unsigned ready) {
    EXPECT_TRUE(ready & host::loop::kReadable);
    seen += ReadAll();
  });
  host::loop::RunReady();
  EXPECT_EQ(seen, "");
  WriteByte('a');
  WriteByte('b');
  host::loop::RunReady();
  EXPECT_EQ(seen, "ab");
  // A writer on another thread ends a wait that has no deadline.
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteByte('c');
  });
  // A condition with no deadline waits until the other thread's write makes the pipe readable.
  EXPECT_TRUE(host::loop::RunUntil([&] { return seen.size() == 3; }));
  writer.join();
  EXPECT_EQ(seen, "abc");
}

TEST_F(LoopTest, HangUpIsReported) {
  unsigned reported = 0;
  host::loop::SourceId id = host::loop::AddDescriptor(
      pipe_[0], host::loop::kReadable, Order::Display, [&](unsigned ready) { reported = ready; });
  close(pipe_[1]);
  pipe_[1] = -1;
  // Closing the only writer makes the read end report kHangUp, which reaches the callback in its
  // ready bits.
  host::loop::RunReady();
  EXPECT_TRUE(reported & host::loop::kHangUp);
  host::loop::Remove(id);
}

// The timers are armed in the reverse of the order they were added, yet fire in deadline order, 1
// then 2. A RunUntil with no condition returns false only once its deadline has passed.
TEST_F(LoopTest, TimersFireOnceAtTheirDeadlineInDeadlineOrder) {
  std::vector<int> fired;
  uint64_t start = Now();
  host::loop::SourceId late = host::loop::AddTimer(Order::Tone, [&] { fired.push_back(2); });
  host::loop::SourceId early = host::loop::AddTimer(Order::Tone, [&] { fired.push_back(1); });
  host::loop::SetTimer(late, start + 60);
  host::loop::SetTimer(early, start + 20);
  host::loop::RunReady();
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(host::loop::RunUntil(nullptr, start + 100));
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  EXPECT_GE(Now(), start + 100);
  // Fired timers are disarmed until set again.
  EXPECT_EQ(host::loop::TimerDeadline(early), host::loop::kNever);
  host::loop::RunUntil(nullptr, Now() + 20);
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(LoopTest, RunUntilEndsAtTheConditionOrTheDeadline) {
  int ticks = 0;
  // A periodic timer sets itself again from its callback.
  host::loop::SourceId tick = 0;
  // tick is captured by reference, so the callback sees the id assigned after AddTimer returns.
  tick = host::loop::AddTimer(Order::Midi, [&] {
    ++ticks;
    host::loop::SetTimer(tick, Now() + 5);
  });
  host::loop::SetTimer(tick, Now() + 5);
  uint64_t start = Now();
  EXPECT_TRUE(host::loop::RunUntil([&] { return ticks >= 3; }, start + 5000));
  EXPECT_LT(Now() - start, 1000u);
  start = Now();
  // A condition that is never true ends the run at the deadline with false.
  EXPECT_FALSE(host::loop::RunUntil([] { return false; }, start + 30));
  EXPECT_GE(Now(), start + 30);
}

TEST_F(LoopTest, WakeFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id ranOn;
  int runs = 0;
  // The wake callback runs on the thread that calls RunUntil, not on the thread that called Wake.
  host::loop::SourceId wake = host::loop::AddWake(Order::Media, [&] {
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  std::thread other([wake] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::loop::Wake(wake);
  });
  EXPECT_TRUE(host::loop::RunUntil([&] { return runs > 0; }, Now() + 5000));
  other.join();
  EXPECT_EQ(ranOn, loopThread);
  EXPECT_EQ(runs, 1);
  // Wakes before the loop runs make one run.
  std::thread many([wake] {
    for (int i = 0; i < 3; ++i) host::loop::Wake(wake);
  });
  many.join();
  host::loop::RunReady();
  host::loop::RunReady();
  EXPECT_EQ(runs, 2);
}

// Sources run by their Order, not by when they were added or became ready: Display, Media, Speech,
// then Housekeeping, giving "dmsh". The check's callback clears check, so it wants to run only
// once.
TEST_F(LoopTest, ReadySourcesRunInTheirOrder) {
  std::string order;
  host::loop::SourceId housekeeping =
      host::loop::AddWake(Order::Housekeeping, [&] { order += 'h'; });
  host::loop::SourceId media = host::loop::AddWake(Order::Media, [&] { order += 'm'; });
  host::loop::AddDescriptor(pipe_[0], host::loop::kReadable, Order::Display, [&](unsigned) {
    ReadAll();
    order += 'd';
  });
  bool check = true;
  host::loop::AddCheck(
      Order::Speech, [&] { return check ? host::loop::Want::Now : host::loop::Want::No; },
      [&] {
        check = false;
        order += 's';
      });
  host::loop::Wake(housekeeping);
  host::loop::Wake(media);
  WriteByte('x');
  host::loop::RunReady();
  EXPECT_EQ(order, "dmsh");
}

// A callback that waits nests a run: the other sources go on, its own source waits until
// the callback has returned, and then runs once for what came meanwhile.
TEST_F(LoopTest, NestedRunSkipsTheSourceWhoseCallbackWaits) {
  std::string log;
  host::loop::SourceId inner = host::loop::AddWake(Order::Tone, [&] { log += 'i'; });
  host::loop::SourceId outer = 0;
  int outerRuns = 0;
  outer = host::loop::AddWake(Order::Speech, [&] {
    ++outerRuns;
    log += 'o';
    EXPECT_EQ(host::loop::Depth(), 1);  // the run that called it
    host::loop::Wake(outer);            // comes while it runs: held for later
    host::loop::Wake(inner);
    EXPECT_FALSE(host::loop::RunSourceNow(outer));
    EXPECT_FALSE(host::loop::RunUntil([&] { return false; }, Now() + 20));
    log += 'O';
  });
  host::loop::Wake(outer);
  EXPECT_TRUE(host::loop::RunUntil([&] { return outerRuns == 2; }, Now() + 5000));
  EXPECT_EQ(log, "oiOoiO");
  EXPECT_EQ(host::loop::Depth(), 0);
}

// A check that runs at every dispatch neither wakes the loop nor keeps it awake.
TEST_F(LoopTest, CheckAtDispatchRunsWithWhateverWokeTheLoop) {
  int checks = 0;
  host::loop::AddCheck(
      Order::Speech, [] { return host::loop::Want::AtDispatch; }, [&] { ++checks; });
  host::loop::RunReady();
  EXPECT_EQ(checks, 1);
  std::string seen;
  host::loop::AddDescriptor(pipe_[0], host::loop::kReadable, Order::Display,
                            [&](unsigned) { seen += ReadAll(); });
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteByte('k');
  });
  uint64_t start = Now();
  EXPECT_TRUE(host::loop::RunUntil([&] { return !seen.empty(); }, start + 5000));
  writer.join();
  EXPECT_GE(Now() - start, 40u);
  EXPECT_EQ(checks, 2);
  // A wait that only reaches its deadline dispatches nothing.
  EXPECT_FALSE(host::loop::RunUntil(nullptr, Now() + 20));
  EXPECT_EQ(checks, 2);
}

// Work run in a source's place keeps the source from nesting in it, as its callback would.
TEST_F(LoopTest, WorkInASourcesPlaceIsGuardedAsItsCallback) {
  int runs = 0;
  host::loop::SourceId step = 0;
  step = host::loop::AddWake(Order::Speech, [&] { ++runs; });
  bool nestedRan = true;
  EXPECT_TRUE(host::loop::RunInSource(step, [&] {
    host::loop::Wake(step);
    host::loop::RunReady();
    EXPECT_EQ(runs, 0);
    nestedRan = host::loop::RunInSource(step, [] {});
  }));
  EXPECT_FALSE(nestedRan);
  host::loop::RunReady();
  EXPECT_EQ(runs, 1);
}

// A callback that throws leaves its source able to run again.
TEST_F(LoopTest, ThrowingCallbackLeavesTheLoopUsable) {
  int runs = 0;
  host::loop::SourceId wake = host::loop::AddWake(Order::Display, [&] {
    ++runs;
    throw std::runtime_error("halt");
  });
  host::loop::Wake(wake);
  EXPECT_THROW(host::loop::RunUntil([] { return false; }, Now() + 5000), std::runtime_error);
  EXPECT_EQ(host::loop::Depth(), 0);
  host::loop::Wake(wake);
  EXPECT_THROW(host::loop::RunReady(), std::runtime_error);
  EXPECT_EQ(runs, 2);
}

// Display runs before Tone, so first removes second while second's wake is pending, and that wake
// is dropped. A later Wake on the removed id runs nothing.
TEST_F(LoopTest, SourceRemovedByACallbackDoesNotRun) {
  std::string log;
  host::loop::SourceId second = 0;
  host::loop::SourceId first = host::loop::AddWake(Order::Display, [&] {
    log += '1';
    host::loop::Remove(second);
  });
  second = host::loop::AddWake(Order::Tone, [&] { log += '2'; });
  host::loop::Wake(first);
  host::loop::Wake(second);
  host::loop::RunReady();
  EXPECT_EQ(log, "1");
  host::loop::Wake(second);
  host::loop::RunReady();
  EXPECT_EQ(log, "1");
}

// With the fixed test clock, a wait for a deadline moves the clock instead of sleeping.
TEST_F(LoopTest, FixedClockAdvancesToTheDeadline) {
  // clock::Reset makes the clock read ORVALO_CLOCK. The loop then jumps the clock to the deadline
  // of exactly start + 1000 and fires the 700 ms timer on the way, in well under 500 ms of real
  // time. The variable is cleared and the clock reset afterwards so later tests get the real
  // clock.
  setenv("ORVALO_CLOCK", "2001-02-03T04:05:06", 1);
  host::clock::Reset();
  int fired = 0;
  host::loop::SourceId timer = host::loop::AddTimer(Order::Midi, [&] { ++fired; });
  uint64_t start = Now();
  host::loop::SetTimer(timer, start + 700);
  auto real = std::chrono::steady_clock::now();
  EXPECT_FALSE(host::loop::RunUntil(nullptr, start + 1000));
  EXPECT_EQ(Now(), start + 1000);
  EXPECT_EQ(fired, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::milliseconds(500));
  unsetenv("ORVALO_CLOCK");
  host::clock::Reset();
}

}  // namespace
