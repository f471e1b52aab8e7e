// Fuzz target: whole sessions of the player driven by keys.  The first byte picks how
// the player starts (a folder of sounds, a play list, or the entry prompt); the rest are
// keys.  A byte below 0x20 is a special key: the next byte picks it (low five bits) and
// its modifiers (bit 5 Shift, bit 6 Ctrl, bit 7 Alt).  Any other byte is typed as
// itself, except ":" (typed addresses would reach the network).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cp1252.h"
#include "player_support.h"

namespace {

constexpr const char* kSpecialKeys[32] = {
    "Enter", "Esc",  "Tab", "Bksp", "Space", "Up", "Down", "Left", "Right", "Home", "End",
    "PgUp",  "PgDn", "Ins", "Del",  "F1",    "F2", "F3",   "F4",   "F5",    "F6",   "F7",
    "F8",    "F9",   "F10", "F11",  "F12",   "N",  "U",    "D",    "S",     "O"};

std::string KeyScript(std::string_view keys) {
  std::string script;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto b = static_cast<uint8_t>(keys[i]);
    if (b >= 0x20) {
      if (b == ':') continue;
      if (b == '{')
        script += "{{}";
      else
        script += base::Cp1252ToUtf8(keys.substr(i, 1));
      continue;
    }
    if (++i >= keys.size()) break;
    auto pick = static_cast<uint8_t>(keys[i]);
    std::string name = kSpecialKeys[pick & 31];
    script += '{';
    if (pick & 0x20) script += "Shift+";
    if (pick & 0x40) script += "Ctrl+";
    if (pick & 0x80) script += "Alt+";
    script += name + '}';
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::PlayerSession session;
  if (size < 1 || size > 512) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> params;
  switch (static_cast<uint8_t>(input[0]) % 3) {
    case 0:
      params = {"media"};
      break;
    case 1:
      params = {"lista.m3u"};
      break;
    default:
      break;
  }
  session.Run(params, KeyScript(input.substr(1)));
  return 0;
}
