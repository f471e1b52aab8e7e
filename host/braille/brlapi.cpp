// The Braille display through BrlAPI, brltty's client library.
#include <brlapi.h>

#include "host/braille/braille.h"

namespace host::braille {
namespace {

struct BrailleState {
  bool open = false;
  bool broken = false;  // the connection failed; closed at the next call
  bool held = false;    // in tty mode: the display shows what the program sends
  int width = 0;
};

BrailleState state;

// The library's own handler ends the program on a failed request; a lost brltty only
// ends the display here.
void NoteFailure(int, brlapi_packetType_t, const void*, size_t) {
  state.broken = true;
}

bool Usable() {
  if (state.broken) BrailleClose();
  return state.open && state.held;
}

// The program's own window is no console: it asks for the root of brltty's tree of
// terminals below the session's own (brltty puts WINDOWPATH or XDG_VTNR in front), as
// screen readers do, with brltty's commands for keys.
bool Enter() {
  return brlapi_enterTtyModeWithPath(nullptr, 0, nullptr) >= 0;
}

}  // namespace

bool BrailleOpen() {
  BrailleClose();
  brlapi_setExceptionHandler(NoteFailure);
  if (brlapi_openConnection(nullptr, nullptr) < 0) return false;
  unsigned int x = 0;
  unsigned int y = 0;
  if (brlapi_getDisplaySize(&x, &y) < 0 || x == 0 || !Enter()) {
    brlapi_closeConnection();
    return false;
  }
  state.open = true;
  state.held = true;
  state.broken = false;
  state.width = static_cast<int>(x);
  return true;
}

bool BrailleIsOpen() {
  if (state.broken) BrailleClose();
  return state.open;
}

void BrailleHold(bool held) {
  if (state.broken) BrailleClose();
  if (!state.open || held == state.held) return;
  if (held ? Enter() : brlapi_leaveTtyMode() >= 0)
    state.held = held;
  else
    state.broken = true;
}

int BrailleWidth() {
  return BrailleIsOpen() ? state.width : 0;
}

void BrailleShow(const std::string& text, int cursor) {
  if (!Usable()) return;
  brlapi_writeArguments_t arguments = BRLAPI_WRITEARGUMENTS_INITIALIZER;
  arguments.regionBegin = 1;
  arguments.regionSize = -state.width;
  std::string shown = text;
  arguments.text = shown.c_str();
  arguments.textSize = static_cast<int>(shown.size());
  arguments.charset = "UTF-8";
  arguments.cursor = cursor >= 0 && cursor < state.width ? cursor + 1 : BRLAPI_CURSOR_OFF;
  // A text shorter than the display is padded by brltty (a negative region size).
  if (brlapi_write(&arguments) < 0) state.broken = true;
}

bool BrailleNextKey(BrailleKey& key) {
  while (Usable()) {
    brlapi_keyCode_t code = 0;
    int got = brlapi_readKey(0, &code);
    if (got < 0) state.broken = true;
    if (got <= 0) return false;
    if ((code & BRLAPI_KEY_TYPE_MASK) != BRLAPI_KEY_TYPE_CMD) continue;
    brlapi_keyCode_t command = code & BRLAPI_KEY_CODE_MASK;
    if ((command & BRLAPI_KEY_CMD_BLK_MASK) == BRLAPI_KEY_CMD_ROUTE) {
      key.kind = BrailleKey::Kind::Route;
      key.cell = static_cast<int>(command & BRLAPI_KEY_CMD_ARG_MASK);
      return true;
    }
    if (command == BRLAPI_KEY_CMD_FWINLT || command == BRLAPI_KEY_CMD_FWINRT) {
      key.kind =
          command == BRLAPI_KEY_CMD_FWINLT ? BrailleKey::Kind::PanLeft : BrailleKey::Kind::PanRight;
      key.cell = 0;
      return true;
    }
  }
  return false;
}

void BrailleClose() {
  if (state.open) brlapi_closeConnection();
  state = BrailleState{};
}

}  // namespace host::braille
