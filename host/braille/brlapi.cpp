// The Braille display through BrlAPI, brltty's client library.
#include <brlapi.h>

#include "host/braille/braille.h"

namespace host::braille {
namespace {

struct BrailleState {
  bool open = false;
  bool broken = false;  // the connection failed; closed at the next call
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
  return state.open;
}

}  // namespace

bool BrailleOpen() {
  BrailleClose();
  brlapi_setExceptionHandler(NoteFailure);
  if (brlapi_openConnection(nullptr, nullptr) < 0) return false;
  unsigned int x = 0;
  unsigned int y = 0;
  // The program's own window is no console: it asks for the root of brltty's tree of
  // terminals, as screen readers do, with brltty's commands for keys.
  if (brlapi_getDisplaySize(&x, &y) < 0 || x == 0 ||
      brlapi_enterTtyModeWithPath(nullptr, 0, nullptr) < 0) {
    brlapi_closeConnection();
    return false;
  }
  state.open = true;
  state.broken = false;
  state.width = static_cast<int>(x);
  return true;
}

bool BrailleIsOpen() {
  return Usable();
}

int BrailleWidth() {
  return Usable() ? state.width : 0;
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
