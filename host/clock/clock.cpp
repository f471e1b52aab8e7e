// The wall clock on POSIX, with the fixed test clock of ORVALO_CLOCK.
#include "host/clock/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace host::clock {
namespace {

struct State {
  bool initialised = false;
  bool fixed = false;
  int64_t fixedStartSeconds = 0;  // seconds since the epoch, as naive UTC
  uint64_t virtualMs = 0;
  std::chrono::steady_clock::time_point realStart;
};

State state;

void Initialise() {
  if (state.initialised) return;
  state = State{};
  state.initialised = true;
  state.realStart = std::chrono::steady_clock::now();
  const char* text = std::getenv("ORVALO_CLOCK");
  if (text == nullptr || *text == '\0') return;
  std::tm tm{};
  if (std::sscanf(text, "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6) {
    std::fprintf(stderr, "ORVALO_CLOCK: expected YYYY-MM-DDTHH:MM:SS, got '%s'\n", text);
    return;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  state.fixed = true;
  state.fixedStartSeconds = static_cast<int64_t>(timegm(&tm));
}

LocalTime FromTm(const std::tm& tm, int hundredths) {
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.hundredths = hundredths;
  return t;
}

}  // namespace

LocalTime Now() {
  Initialise();
  std::tm tm{};
  if (state.fixed) {
    time_t seconds = static_cast<time_t>(state.fixedStartSeconds + state.virtualMs / 1000);
    gmtime_r(&seconds, &tm);
    return FromTm(tm, static_cast<int>((state.virtualMs % 1000) / 10));
  }
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  time_t seconds = static_cast<time_t>(ms / 1000);
  localtime_r(&seconds, &tm);
  return FromTm(tm, static_cast<int>((ms % 1000) / 10));
}

void Sleep(uint32_t ms) {
  Initialise();
  if (state.fixed) {
    state.virtualMs += ms;
    return;
  }
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t MonotonicMs() {
  Initialise();
  if (state.fixed) return state.virtualMs;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - state.realStart)
                                   .count());
}

uint64_t SteadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool IsFixed() {
  Initialise();
  return state.fixed;
}

void Reset() {
  state = State{};
}

}  // namespace host::clock
