// Parsing ORVALO_KEYS: plain characters, and names in braces for the other keys.
#include "host/display/key_script.h"

#include <cstdlib>
#include <utility>

#include "base/bytes.h"
#include "base/cp1252.h"

namespace host::display {
namespace {

struct NamedKey {
  const char* name;
  Key key;
  int character;  // the character the key types, or -1
};

// ParseBraced matches these names against the uppercased name left after the modifiers are peeled
// off, so "{enter}" and "{ENTER}" both work but "{ENTER }" does not. A character of -1 means the
// keystroke is only a key-down and a key-up, with no Char event.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", Key::Enter, 13},   {"ESC", Key::Escape, 27},   {"TAB", Key::Tab, 9},
    {"BKSP", Key::Backspace, 8}, {"SPACE", Key::Space, ' '}, {"UP", Key::Up, -1},
    {"DOWN", Key::Down, -1},     {"LEFT", Key::Left, -1},    {"RIGHT", Key::Right, -1},
    {"HOME", Key::Home, -1},     {"END", Key::End, -1},      {"PGUP", Key::PageUp, -1},
    {"PGDN", Key::PageDown, -1}, {"INS", Key::Insert, -1},   {"DEL", Key::Delete, -1},
    {"F1", Key::F1, -1},         {"F2", Key::F2, -1},        {"F3", Key::F3, -1},
    {"F4", Key::F4, -1},         {"F5", Key::F5, -1},        {"F6", Key::F6, -1},
    {"F7", Key::F7, -1},         {"F8", Key::F8, -1},        {"F9", Key::F9, -1},
    {"F10", Key::F10, -1},       {"F11", Key::F11, -1},      {"F12", Key::F12, -1},
    {"BREAK", Key::Break, -1},
};

Event KeyEvent(Event::Type type, Key key, char symbol, Modifiers mods) {
  Event e;
  e.type = type;
  e.key = key;
  e.symbol = symbol;
  e.mods = mods;
  return e;
}

Event CharEvent(uint8_t ch, Modifiers mods) {
  Event e;
  e.type = Event::Type::Char;
  e.ch = ch;
  e.mods = mods;
  return e;
}

// The key-down event type the window receives: Alt without Ctrl is a system key.
Event::Type DownType(Modifiers mods) {
  return mods.alt && !mods.ctrl ? Event::Type::SystemKeyDown : Event::Type::KeyDown;
}

// The events of pressing a key that types the byte c (or none when c < 0).
ScriptedInput Keystroke(Key key, char symbol, int c, Modifiers mods) {
  ScriptedInput input;
  input.mods = mods;
  input.events.push_back(KeyEvent(DownType(mods), key, symbol, mods));
  // Alt suppresses the Char event, as SdlBackend::Translate does for real keys.
  if (c >= 0 && !mods.alt) {
    int typed = c;
    // Ctrl with a letter types a control code, so 'C' gives 'C' - 'A' + 1 = 3. Ctrl with a digit
    // types nothing.
    if (mods.ctrl && key == Key::Letter)
      typed = symbol - 'A' + 1;
    else if (mods.ctrl && key == Key::Digit)
      typed = -1;
    if (typed >= 0) input.events.push_back(CharEvent(static_cast<uint8_t>(typed), mods));
  }
  input.events.push_back(KeyEvent(Event::Type::KeyUp, key, symbol, mods));
  return input;
}

// The keystroke of one typed byte.
ScriptedInput ByteKeystroke(uint8_t b, Modifiers mods) {
  // A letter's symbol is always uppercase; only the typed byte keeps its case. So 'q' alone types
  // 'q' with symbol 'Q', and 'q' with Shift types 'Q'.
  if (b >= 'a' && b <= 'z') {
    if (mods.shift) b = static_cast<uint8_t>(b - 32);
    return Keystroke(Key::Letter, static_cast<char>(b >= 'a' ? b - 32 : b), b, mods);
  }
  // An uppercase byte implies Shift, so its events carry shift even when the caller passed none.
  if (b >= 'A' && b <= 'Z') {
    mods.shift = true;
    return Keystroke(Key::Letter, static_cast<char>(b), b, mods);
  }
  if (b >= '0' && b <= '9') return Keystroke(Key::Digit, static_cast<char>(b), b, mods);
  if (b == ' ') return Keystroke(Key::Space, 0, ' ', mods);
  // Punctuation and other Windows-1252 bytes become Key::Other with no symbol and are typed as
  // they are.
  return Keystroke(Key::Other, 0, b, mods);
}

Event MouseEvent(MouseButton button) {
  Event e;
  e.type = Event::Type::MouseDown;
  e.button = button;
  return e;
}

Event WheelEvent(int wheel) {
  Event e;
  e.type = Event::Type::Wheel;
  e.wheel = wheel;
  return e;
}

// Reads one code point of UTF-8 text (a stray byte is taken as Windows-1252).
uint8_t NextByte(std::string_view text, size_t& i) {
  // A lead byte of 0xC0 or above starts a 2-, 3- or 4-byte sequence. A sequence that would run
  // past the end is cut to one byte. If the conversion does not give exactly one byte, only the
  // lead byte is consumed and typed as it is, and the following bytes are read on later calls.
  size_t length = 1;
  unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead >= 0xC0) {
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) length = 1;
  }
  std::string converted = base::Utf8ToCp1252(text.substr(i, length));
  if (converted.size() != 1) {
    length = 1;
    converted = std::string(1, static_cast<char>(lead));
  }
  i += length;
  return static_cast<uint8_t>(converted[0]);
}

bool ParseBraced(std::string_view inside, std::vector<ScriptedInput>& out, std::string& errors) {
  std::string upper = base::UpperLatin1(inside);
  // The prefix test needs the space after WAIT. strtoul stops at the first non-digit, so "{WAIT
  // x}" waits 0 ms.
  if (upper.rfind("WAIT ", 0) == 0) {
    ScriptedInput wait;
    wait.kind = ScriptedInput::Kind::Wait;
    wait.waitMs = static_cast<uint32_t>(std::strtoul(upper.c_str() + 5, nullptr, 10));
    out.push_back(wait);
    return true;
  }
  if (upper.rfind("CHORD ", 0) == 0) {
    ScriptedInput chord;
    // The keys are taken from the original text. Each byte is its own unmodified keystroke, and
    // UTF-8 is not decoded here.
    std::string_view keys = inside.substr(6);
    for (char c : keys) {
      uint8_t b = static_cast<uint8_t>(c);
      ScriptedInput one = ByteKeystroke(b, {});
      // Press all the keys first, then release them all.
      for (const Event& e : one.events)
        if (e.type != Event::Type::KeyUp) chord.events.push_back(e);
    }
    for (char c : keys) {
      ScriptedInput one = ByteKeystroke(static_cast<uint8_t>(c), {});
      // Every Keystroke ends with its KeyUp, so the last event is the release; releases come in
      // the same order as the presses.
      chord.events.push_back(one.events.back());
    }
    out.push_back(chord);
    return true;
  }
  // Reached from "{{}", whose name is the single "{".
  if (upper == "{") {
    out.push_back(ByteKeystroke('{', {}));
    return true;
  }
  if (upper == "CLOSE") {
    ScriptedInput close;
    Event e;
    e.type = Event::Type::Close;
    close.events.push_back(e);
    out.push_back(close);
    return true;
  }
  if (upper == "LBUTTON" || upper == "RBUTTON" || upper == "MBUTTON") {
    ScriptedInput click;
    // The first letter picks the button; anything not L or R is Middle.
    click.events.push_back(MouseEvent(upper[0] == 'L'   ? MouseButton::Left
                                      : upper[0] == 'R' ? MouseButton::Right
                                                        : MouseButton::Middle));
    out.push_back(click);
    return true;
  }
  if (upper == "WHEELUP" || upper == "WHEELDOWN") {
    ScriptedInput wheel;
    // One notch each way, ±120, as SdlBackend::Translate reports a real wheel.
    wheel.events.push_back(WheelEvent(upper == "WHEELUP" ? 120 : -120));
    out.push_back(wheel);
    return true;
  }

  // Modifiers joined with "+", then the key.
  Modifiers mods;
  // The name and its uppercased copy are cut at the same offsets, so the final key keeps its case.
  std::string_view rest = inside;
  std::string_view restUpper = upper;
  while (true) {
    size_t plus = restUpper.find('+');
    // A '+' as the last character is the key itself: "CTRL++" peels CTRL and leaves "+". An
    // unknown word before a '+' stops peeling, and the whole rest is then tried as a key and
    // reported.
    if (plus == std::string_view::npos || plus + 1 == restUpper.size()) break;
    std::string_view mod = restUpper.substr(0, plus);
    if (mod == "CTRL")
      mods.ctrl = true;
    else if (mod == "SHIFT")
      mods.shift = true;
    else if (mod == "ALT")
      mods.alt = true;
    else
      break;
    rest = rest.substr(plus + 1);
    restUpper = restUpper.substr(plus + 1);
  }
  // Named keys carry symbol 0, so Ctrl does not change what they type: "{CTRL+ENTER}" still types
  // 13.
  for (const NamedKey& named : kNamedKeys) {
    if (restUpper == named.name) {
      out.push_back(Keystroke(named.key, 0, named.character, mods));
      return true;
    }
  }
  // Otherwise the rest must be exactly one code point, as in "{ALT+x}". Both "xy" and an empty
  // rest fall through to the error.
  size_t i = 0;
  if (!rest.empty()) {
    uint8_t b = NextByte(rest, i);
    if (i == rest.size()) {
      out.push_back(ByteKeystroke(b, mods));
      return true;
    }
  }
  // Nothing is pushed for an unknown name; ParseKeyScript ignores the result and goes on after the
  // brace.
  errors += "ORVALO_KEYS: unknown key {" + std::string(inside) + "}\n";
  return false;
}

}  // namespace

// Braced names go to ParseBraced, carriage returns and newlines are skipped so a script may span
// lines, and every other code point becomes one keystroke without modifiers.
std::vector<ScriptedInput> ParseKeyScript(std::string_view script, std::string& errors) {
  std::vector<ScriptedInput> out;
  size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    if (c == '{') {
      // "{{}" is a brace; otherwise the name runs to the next "}".
      size_t close = script.find('}', i + 2);
      // An immediate '}' closes an empty name, which ParseBraced reports as unknown; the search
      // from i + 2 alone would skip past it.
      if (i + 1 < script.size() && script[i + 1] == '}') close = i + 1;
      if (close == std::string_view::npos) {
        errors += "ORVALO_KEYS: unclosed brace\n";
        // Parsing stops here, but the inputs already parsed are returned.
        break;
      }
      ParseBraced(script.substr(i + 1, close - i - 1), out, errors);
      i = close + 1;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    out.push_back(ByteKeystroke(NextByte(script, i), {}));
  }
  return out;
}

}  // namespace host::display
