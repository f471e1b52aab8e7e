// The wall clock and pauses, fixable for tests (ORVALO_CLOCK).
#pragma once

#include <cstdint>

namespace host::clock {

struct LocalTime {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The current local time. With ORVALO_CLOCK set, the clock starts at that moment and
// moves only through Sleep.
LocalTime Now();

// Sleeps for ms milliseconds; with a fixed clock the time advances at once instead.
void Sleep(uint32_t ms);

// Milliseconds since the clock module started, on the same clock as Now.
uint64_t MonotonicMs();

// Milliseconds of the real steady clock, which ORVALO_CLOCK does not fix: for deadlines
// on outside processes, which go on in real time whatever the script's clock says.
uint64_t SteadyMs();

// True when ORVALO_CLOCK fixes the clock.
bool IsFixed();

// Reads ORVALO_CLOCK again; tests call it after changing the environment.
void Reset();

}  // namespace host::clock
