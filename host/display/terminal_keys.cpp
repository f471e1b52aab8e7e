// The terminal key decoder: control bytes, UTF-8, CSI and SS3 sequences with modifiers.
#include "host/display/terminal_keys.h"

#include "base/cp1252.h"

namespace host::display {
namespace {

// ESC (27) starts CSI and SS3 sequences, stands alone for the Escape key, and before a plain byte
// joins with it into one key.
constexpr char kEsc = 27;

// Emits one key-down event; Alt without Ctrl makes it a SystemKeyDown, so Alt+X gives
// SystemKeyDown while Ctrl+Alt+X and plain X give KeyDown.
void KeyDown(std::vector<Event>& out, Key key, char symbol, Modifiers mods) {
  Event e;
  e.type = mods.alt && !mods.ctrl ? Event::Type::SystemKeyDown : Event::Type::KeyDown;
  e.key = key;
  e.symbol = symbol;
  e.mods = mods;
  out.push_back(e);
}

// Emits the character event that follows a key-down, carrying the typed byte (a CP1252 byte for
// non-ASCII input) and the same modifiers.
void Typed(std::vector<Event>& out, uint8_t c, Modifiers mods) {
  Event e;
  e.type = Event::Type::Char;
  e.ch = c;
  e.mods = mods;
  out.push_back(e);
}

// The modifier parameter of xterm sequences: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifiers ModifiersOf(int parameter) {
  Modifiers mods;
  // Values 0 and 1 mean no modifier; otherwise 6 gives bits 5, Shift and Ctrl, and 9 gives bits 8,
  // Meta, which is folded into Alt.
  if (parameter < 2) return mods;
  int bits = parameter - 1;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
  mods.ctrl = (bits & 4) != 0;
  return mods;
}

// A key that types the byte c, as the key that makes it: with Alt it types nothing.
void ByteKey(std::vector<Event>& out, uint8_t c, Modifiers mods) {
  // Each branch picks the Key and the modifiers the byte implies, then types a byte unless Alt is
  // held; Enter types 13 even for a line feed.
  if (c == 13) {
    KeyDown(out, Key::Enter, 0, mods);
    if (!mods.alt) Typed(out, 13, mods);
  } else if (c == 10) {
    // A line feed (Ctrl+J) is reported as Ctrl+Enter.
    mods.ctrl = true;
    KeyDown(out, Key::Enter, 0, mods);
    if (!mods.alt) Typed(out, 13, mods);
  } else if (c == 9) {
    KeyDown(out, Key::Tab, 0, mods);
    if (!mods.alt) Typed(out, 9, mods);
  } else if (c == 127 || c == 8) {
    // Most terminals send DEL for Backspace and BS for Ctrl+Backspace.
    if (c == 8) mods.ctrl = true;
    KeyDown(out, Key::Backspace, 0, mods);
    if (!mods.alt) Typed(out, 8, mods);
  } else if (c == kEsc) {
    KeyDown(out, Key::Escape, 0, mods);
    if (!mods.alt) Typed(out, 27, mods);
  } else if (c >= 1 && c <= 26) {
    // Bytes 1 to 26 are Ctrl with a letter, 1 giving symbol 'A' and 26 'Z'; 8, 9, 10, 13 and 27
    // were taken above, and the control byte itself is typed.
    mods.ctrl = true;
    KeyDown(out, Key::Letter, static_cast<char>('A' + c - 1), mods);
    if (!mods.alt) Typed(out, c, mods);
  } else if (c == 0) {
    // NUL is Ctrl+Space and types nothing, even without Alt.
    mods.ctrl = true;
    KeyDown(out, Key::Space, 0, mods);
  } else if (c < 32) {
    // Bytes 28 to 31 have no key of their own.
    KeyDown(out, Key::Other, 0, mods);
    if (!mods.alt) Typed(out, c, mods);
  } else if (c == ' ') {
    KeyDown(out, Key::Space, 0, mods);
    if (!mods.alt) Typed(out, c, mods);
  } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    // An upper-case letter implies Shift; the symbol is always upper case, so 'a' (97) gives
    // symbol 'A' (65) and Shift stays as given.
    if (c <= 'Z') mods.shift = true;
    KeyDown(out, Key::Letter, static_cast<char>(c <= 'Z' ? c : c - 32), mods);
    if (!mods.alt) Typed(out, c, mods);
  } else if (c >= '0' && c <= '9') {
    KeyDown(out, Key::Digit, static_cast<char>(c), mods);
    if (!mods.alt) Typed(out, c, mods);
  } else {
    // Punctuation and other printable ASCII: the key is Other and only the typed character tells
    // which.
    KeyDown(out, Key::Other, 0, mods);
    if (!mods.alt) Typed(out, c, mods);
  }
}

// Maps the number of a CSI number ~ sequence to its key; 1 and 7 both give Home, 4 and 8 End, and
// numbers not listed, such as 16 or 22, give None, which the caller drops.
Key TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::Home;
    case 2:
      return Key::Insert;
    case 3:
      return Key::Delete;
    case 4:
    case 8:
      return Key::End;
    case 5:
      return Key::PageUp;
    case 6:
      return Key::PageDown;
    case 11:
      return Key::F1;
    case 12:
      return Key::F2;
    case 13:
      return Key::F3;
    case 14:
      return Key::F4;
    case 15:
      return Key::F5;
    case 17:
      return Key::F6;
    case 18:
      return Key::F7;
    case 19:
      return Key::F8;
    case 20:
      return Key::F9;
    case 21:
      return Key::F10;
    case 23:
      return Key::F11;
    case 24:
      return Key::F12;
    default:
      return Key::None;
  }
}

// Maps the final byte of CSI and SS3 sequences that do not end in '~'; P to S are F1 to F4 and any
// other byte gives None.
Key LetterKey(char final) {
  switch (final) {
    case 'A':
      return Key::Up;
    case 'B':
      return Key::Down;
    case 'C':
      return Key::Right;
    case 'D':
      return Key::Left;
    case 'H':
      return Key::Home;
    case 'F':
      return Key::End;
    case 'P':
      return Key::F1;
    case 'Q':
      return Key::F2;
    case 'R':
      return Key::F3;
    case 'S':
      return Key::F4;
    default:
      return Key::None;
  }
}

// The length of the UTF-8 sequence that starts with lead, or 1 for a stray byte.
size_t Utf8Length(unsigned char lead) {
  // Lead bytes 0xF0 to 0xF7 start four-byte sequences, 0xE0 to 0xEF three, 0xC2 to 0xDF two; 0x80
  // to 0xC1 cannot lead and count as one byte.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  return 1;
}

}  // namespace

// Bytes left from an earlier call stay in pending_ and decode with the new ones, so ESC [ in one
// read and 1;5A in the next still give one Ctrl+Up.
void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<Event>& out) {
  pending_.append(bytes);
  while (!pending_.empty()) {
    size_t used = DecodeOne(false, out);
    // Zero means the key at the front is incomplete: decoding stops and its bytes wait for the
    // next Feed or for Flush.
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

void TerminalKeyDecoder::Flush(std::vector<Event>& out) {
  while (!pending_.empty()) {
    size_t used = DecodeOne(true, out);
    // Forcing at least one byte keeps every pass removing something, so the loop always ends with
    // pending_ empty.
    if (used == 0) used = 1;
    pending_.erase(0, used);
  }
}

size_t TerminalKeyDecoder::DecodeOne(bool final, std::vector<Event>& out) {
  // Callers reach this only with pending_ non-empty, since p[0] is read at once; the result is the
  // count of front bytes consumed, sometimes with no event when a sequence is dropped.
  const std::string& p = pending_;
  unsigned char lead = static_cast<unsigned char>(p[0]);
  if (lead != kEsc) {
    if (lead < 0x80) {
      // Plain ASCII and control bytes go straight to ByteKey without modifiers.
      ByteKey(out, lead, {});
      return 1;
    }
    // xterm's eight-bit input sends Alt with a control byte as that byte plus 128, in
    // UTF-8 as a C1 code point (U+0080 ... U+009F); nobody types those characters.
    if (lead >= 0x80 && lead < 0xA0) {
      ByteKey(out, static_cast<uint8_t>(lead - 0x80), Modifiers{false, false, true});
      return 1;
    }
    // A lone 0xC2 may begin a C1 pair that the next read completes, so it waits unless flushing.
    if (lead == 0xC2 && p.size() < 2 && !final) return 0;
    if (lead == 0xC2 && p.size() >= 2 && static_cast<unsigned char>(p[1]) >= 0x80 &&
        static_cast<unsigned char>(p[1]) < 0xA0) {
      // For example 0xC2 0x81 is U+0081 and becomes byte 1, which ByteKey reports as a Ctrl+A key.
      ByteKey(out, static_cast<uint8_t>(static_cast<unsigned char>(p[1]) - 0x80),
              Modifiers{false, false, true});
      return 2;
    }
    size_t length = Utf8Length(lead);
    // An incomplete multi-byte character waits for its remaining bytes; when flushing, its lead
    // byte is taken alone.
    if (length > 1 && p.size() < length) {
      if (!final) return 0;
      length = 1;
    }
    std::string converted = base::Utf8ToCp1252(std::string_view(p).substr(0, length));
    // A character that does not become exactly one byte is replaced by its lead byte, and only
    // that byte is consumed; the bytes after it decode on later passes.
    if (converted.size() != 1) {
      converted = std::string(1, static_cast<char>(lead));
      length = 1;
    }
    // Non-ASCII text is reported as an Other key followed by the converted character.
    KeyDown(out, Key::Other, 0, {});
    Typed(out, static_cast<uint8_t>(converted[0]), {});
    return length;
  }

  // A lone ESC may begin a sequence, so it waits; only Flush turns it into the Escape key.
  if (p.size() == 1) {
    if (!final) return 0;
    ByteKey(out, kEsc, {});
    return 1;
  }
  char second = p[1];
  if (second == '[' || second == 'O') {
    // CSI: parameters (digits and ';'), then one final byte.  SS3: optional modifier
    // digits, then one final byte.  The Linux console writes F1..F5 as CSI [ A..E.
    size_t i = 2;
    // ESC [ [ X always consumes four bytes, and only finals A to E emit a key.
    if (second == '[' && p.size() > 2 && p[2] == '[') {
      // At a flush, a bare ESC [ [ is dropped without an event.
      if (p.size() < 4) return final ? 3 : 0;
      char f = p[3];
      if (f >= 'A' && f <= 'E')
        KeyDown(out, static_cast<Key>(static_cast<int>(Key::F1) + (f - 'A')), 0, {});
      return 4;
    }
    while (i < p.size() && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
    if (i >= p.size()) {
      if (!final) return 0;
      // An unfinished sequence: Alt with the bracket or letter, as typed.
      ByteKey(out, static_cast<unsigned char>(second), Modifiers{false, false, true});
      // Only ESC and the second byte are consumed; any parameter digits after them decode as
      // ordinary keys on the next passes.
      return 2;
    }
    // i - 2 counts the digits and semicolons; the result skips them and the final byte too.
    if (i - 2 > 16) {  // absurdly long parameters: drop the sequence
      return i + 1;
    }
    char f = p[i];
    std::vector<int> params;
    int value = -1;
    // Splits the parameters at ';': an empty field counts as 1 and each value is clamped to
    // 100000, so ESC [ ;5A gives [1, 5] and a run of nines cannot overflow int.
    for (size_t k = 2; k < i; ++k) {
      if (p[k] == ';') {
        params.push_back(value < 0 ? 1 : value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value) * 10 + (p[k] - '0');
        if (value > 100000) value = 100000;
      }
    }
    // The last field is added only when it held digits, so ESC [ 5; A gives [5] alone.
    if (value >= 0) params.push_back(value);
    size_t used = i + 1;
    Modifiers mods;
    if (f == '~') {
      // ESC [ ~ names no key and is consumed silently.
      if (params.empty()) return used;
      if (params[0] == 27 && params.size() >= 3) {
        // xterm's modifyOtherKeys: 27 ; modifiers ; character ~
        int code = params[2];
        // Codes outside ASCII are consumed without an event.
        if (code >= 0 && code < 128) {
          Modifiers m = ModifiersOf(params[1]);
          // Enter, Tab, Escape, Backspace and BS keep their own bytes, so ByteKey names those keys
          // and not a letter.
          if (code == 13 || code == 9 || code == 27 || code == 127 || code == 8) {
            ByteKey(out, static_cast<uint8_t>(code), m);
          } else if (m.ctrl && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))) {
            ByteKey(out, static_cast<uint8_t>((code & 31)), m);
          } else {
            ByteKey(out, static_cast<uint8_t>(code), m);
          }
        }
        return used;
      }
      Key key = TildeKey(params[0]);
      // ESC [ 15 ; 2 ~ gives F5 with Shift; an unknown number is still consumed.
      if (params.size() >= 2) mods = ModifiersOf(params[1]);
      if (key != Key::None) KeyDown(out, key, 0, mods);
      return used;
    }
    // A 'u' with no parameters falls through to LetterKey, which gives None, so it is dropped.
    if (f == 'u' && !params.empty()) {
      // The fixterms form: character ; modifiers u
      int code = params[0];
      // Same mapping as modifyOtherKeys, but with the character first: ESC [ 97 ; 5 u is Ctrl+A,
      // and without a second field there are no modifiers.
      Modifiers m = params.size() >= 2 ? ModifiersOf(params[1]) : Modifiers{};
      if (code >= 0 && code < 128) {
        if (m.ctrl && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')))
          ByteKey(out, static_cast<uint8_t>(code & 31), m);
        else
          ByteKey(out, static_cast<uint8_t>(code), m);
      }
      return used;
    }
    // CSI Z is reported as Shift+Tab and always types a tab, whatever its parameters.
    if (f == 'Z') {
      mods.shift = true;
      KeyDown(out, Key::Tab, 0, mods);
      Typed(out, 9, mods);
      return used;
    }
    Key key = LetterKey(f);
    if (key == Key::None) return used;  // a sequence we do not know: dropped
    // In the CSI form the modifiers are the second field (ESC [ 1 ; 5 A is Ctrl+Up); SS3 may carry
    // them as its only field (ESC O 5 P is Ctrl+F1), while ESC [ 5 A has none.
    if (params.size() >= 2)
      mods = ModifiersOf(params[1]);
    else if (second == 'O' && params.size() == 1)
      mods = ModifiersOf(params[0]);
    KeyDown(out, key, 0, mods);
    return used;
  }
  // ESC before another key: that key with Alt.
  unsigned char next = static_cast<unsigned char>(second);
  // ESC ESC: the first is the Escape key alone, and the second starts the next decode, possibly a
  // sequence.
  if (next == kEsc) {
    ByteKey(out, kEsc, {});
    return 1;
  }
  // ESC before a non-ASCII byte: Escape alone, and the byte is decoded next as text.
  if (next >= 0x80) {
    ByteKey(out, kEsc, {});
    return 1;
  }
  // Any other ASCII byte after ESC: the pair is one key, so ESC a gives a Letter key with symbol
  // 'A'.
  ByteKey(out, next, Modifiers{false, false, true});
  return 2;
}

}  // namespace host::display
