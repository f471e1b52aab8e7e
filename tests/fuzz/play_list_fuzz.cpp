// Fuzz target: the play lists the player reads.  The input is the list file; the player
// opens it, moves through its items and ends at the prompt after the last one.
#include <cstdint>
#include <string>
#include <string_view>

#include "player_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::PlayerSession session;
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  session.Write("fuzz.m3u", fuzz_support::KeepLocal(input));
  session.Run({"fuzz.m3u"}, "{PgDn}{PgDn}{Enter}{PgUp}{End}{Ctrl+N}{PgDn}{Enter}{Esc}{Enter}");
  return 0;
}
