// Fuzz target: the bytes a terminal sends for keys, fed in pieces of the sizes the first
// byte picks, as reads from the terminal cut them.  Every byte must end up in a key or
// a pending sequence, and flushing leaves nothing pending.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/display/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  size_t piece = 1 + data[0] % 16;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  host::display::TerminalKeyDecoder decoder;
  std::vector<host::display::Event> events;
  for (size_t at = 0; at < input.size(); at += piece) {
    decoder.Feed(input.substr(at, piece), events);
    // A pause between pieces ends an unfinished sequence, as the terminal's idle wait does.
    if (data[0] & 0x80) decoder.Flush(events);
  }
  decoder.Flush(events);
  if (decoder.HasPending()) std::abort();
  // Each byte gives at most a key-down and a character.
  if (events.size() > 2 * input.size()) std::abort();
  for (const auto& e : events)
    if (e.type != host::display::Event::Type::KeyDown &&
        e.type != host::display::Event::Type::SystemKeyDown &&
        e.type != host::display::Event::Type::Char && e.type != host::display::Event::Type::Wheel &&
        e.type != host::display::Event::Type::MouseDown)
      std::abort();
  return 0;
}
