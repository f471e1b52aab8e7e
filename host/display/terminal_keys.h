// Decoding the bytes a terminal sends for keys into display events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/display/display.h"

namespace host::display {

// Turns raw terminal input (UTF-8 text, control bytes, and the escape sequences of
// xterm-compatible terminals and the Linux console) into the events a window would
// report: a key-down for every key, followed by a character event for keys that type
// one.  Terminals report no key releases.
class TerminalKeyDecoder {
 public:
  // Adds bytes as they arrive and decodes every complete key among them.
  void Feed(std::string_view bytes, std::vector<Event>& out);
  // No more bytes came for a while: an unfinished sequence is taken as it stands (a lone
  // ESC is the Escape key).
  void Flush(std::vector<Event>& out);
  bool HasPending() const { return !pending_.empty(); }

 private:
  // Decodes one key at the start of pending_; 0 when more bytes are needed.
  size_t DecodeOne(bool final, std::vector<Event>& out);
  std::string pending_;
};

}  // namespace host::display
