// The desktop commands: ESPERA, DIGITA, ACIONA, CLICA, JANELA, CAPTURA, TRANSFERE and
// HANDLE.
#include <cstdint>

#include "automation/automation.h"
#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"

namespace interpreter {
namespace {

constexpr size_t kWaitTitleChars = 249;
constexpr size_t kCaptureChars = 254;
constexpr size_t kClipboardChars = 1023;
constexpr int kTypingDelayMs = 100;
constexpr uint16_t kWaitStepMs = 100;

// The verb: the text up to the first space, upper-cased; rest becomes what follows it.
std::string TakeVerb(std::string_view& rest) {
  size_t space = rest.find(' ');
  std::string verb = base::UpperLatin1(rest.substr(0, space));
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return verb;
}

bool ReadInteger(std::string_view& rest, int32_t& value) {
  std::string text;
  return ReadOperand(rest, text) && ToInteger(text, value);
}

// Waits the whole time, in steps that keep the window alive.
void WaitMs(int64_t ms) {
  while (ms > 0) {
    uint16_t step = static_cast<uint16_t>(std::min<int64_t>(ms, kWaitStepMs));
    screen::PauseMs(step);
    ms -= step;
  }
}

struct KeyName {
  const char* name;
  uint8_t key;
};

constexpr KeyName kKeyNames[] = {
    {"UP", 38},     {"DOWN", 40},     {"LEFT", 37},   {"RIGHT", 39},    {"ESCAPE", 27},
    {"ESC", 27},    {"ENTER", 13},    {"RETURN", 13}, {"BACKSPACE", 8}, {"TAB", 9},
    {"F1", 112},    {"F2", 113},      {"F3", 114},    {"F4", 115},      {"F5", 116},
    {"F6", 117},    {"F7", 118},      {"F8", 119},    {"F9", 120},      {"F10", 121},
    {"F11", 122},   {"F12", 123},     {"INS", 45},    {"HOME", 36},     {"DEL", 46},
    {"DELETE", 46}, {"END", 35},      {"PAGEUP", 33}, {"PRIOR", 33},    {"PAGEDN", 34},
    {"NEXT", 34},   {"SNAPSHOT", 44},
};

bool RemovePrefix(std::string& text, std::string_view prefix) {
  if (text.rfind(prefix, 0) != 0) return false;
  text.erase(0, prefix.size());
  return true;
}

}  // namespace

bool CmdEspera(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = base::TrimView(argument);
  if (rest.empty()) return false;
  state.ioStatus = 0;
  bool milliseconds = base::StartsWithUpper(rest, "MS");
  if (milliseconds) rest.remove_prefix(2);
  int32_t n = 0;
  if (!ReadInteger(rest, n)) return false;
  rest = base::TrimView(rest);
  if (rest.empty()) {
    WaitMs(milliseconds ? int64_t{n} : int64_t{n} * 1000);
    return true;
  }
  std::string text;
  if (!ReadOperand(rest, text)) return true;
  automation::TitlePattern pattern;
  pattern.text = base::UpperLatin1(text);
  // The first look is at once; the turns are half seconds, with or without MS.
  for (int64_t turn = 0; turn < int64_t{2} * n; ++turn) {
    std::string title =
        base::UpperLatin1(automation::WindowTitle(automation::ForegroundWindow(), kWaitTitleChars));
    if (automation::TitleMatches(title, pattern)) return true;
    screen::PauseMs(500);
  }
  state.ioStatus = 1;
  return true;
}

bool CmdDigita(std::string_view argument) {
  std::string_view rest = argument;
  bool enter = true;
  if (!rest.empty() && rest.back() == '&') {
    rest.remove_suffix(1);
    enter = false;
  }
  std::string value;
  if (!ReadOperand(rest, value)) return false;
  if (!base::TrimView(rest).empty()) return false;
  automation::TypeText(value, kTypingDelayMs);
  if (enter) automation::KeyCombo(13, {}, kTypingDelayMs);
  return true;
}

bool CmdAciona(std::string_view argument) {
  std::string_view rest = argument;
  std::string value;
  if (!ReadOperand(rest, value)) return false;
  if (!base::TrimView(rest).empty() || value.empty()) return false;
  if (value.size() == 1) {
    automation::KeyTapPlain(static_cast<uint8_t>(value[0]));
    return true;
  }
  std::string text = base::UpperLatin1(value);
  automation::Modifiers modifiers;
  // Only in this order, each once.
  modifiers.ctrl = RemovePrefix(text, "CTRL+");
  modifiers.shift = RemovePrefix(text, "SHIFT+");
  modifiers.alt = RemovePrefix(text, "ALT+");
  if (text.empty()) return false;
  int key = -1;
  for (const KeyName& name : kKeyNames)
    if (text == name.name) key = name.key;
  if (key < 0) {
    char first = text[0];
    std::string_view after = std::string_view(text).substr(1);
    if (first == '#') {
      int32_t number = 0;
      if (!ToInteger(after, number)) return false;
      key = number & 0xFF;
    } else {
      if (!after.empty()) return false;
      key = static_cast<uint8_t>(first);
    }
  }
  automation::KeyCombo(static_cast<uint8_t>(key), modifiers, kTypingDelayMs);
  return true;
}

bool CmdClica(std::string_view argument) {
  enum class Click : uint8_t { Single, Double, MoveOnly };
  std::string_view rest = base::TrimView(argument);
  Click click = Click::Single;
  if (base::StartsWithUpper(rest, "DUPLO")) {
    rest.remove_prefix(5);
    click = Click::Double;
  } else if (base::StartsWithUpper(rest, "NULO")) {
    rest.remove_prefix(4);
    click = Click::MoveOnly;
  }
  rest = base::TrimView(rest);
  int originX = 0, originY = 0;
  if (base::StartsWithUpper(rest, "TELA"))
    rest.remove_prefix(4);
  else
    automation::ForegroundOrigin(originX, originY);
  int32_t x = 0, y = 0;
  if (!ReadInteger(rest, x)) return false;
  rest = base::TrimView(rest);
  if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
  if (!ReadInteger(rest, y)) return false;
  int targetX = originX + x, targetY = originY + y;
  switch (click) {
    case Click::Single:
      automation::MouseClick(targetX, targetY);
      break;
    case Click::Double:
      automation::MouseDoubleClick(targetX, targetY);
      break;
    case Click::MoveOnly:
      automation::MouseMoveTo(targetX, targetY);
      break;
  }
  return base::TrimView(rest).empty();
}

bool CmdJanela(std::string_view argument) {
  InterpreterState& state = State();
  state.ioStatus = 0;
  std::string_view rest = base::TrimView(argument);
  if (rest.empty()) return false;
  std::string verb = TakeVerb(rest);
  rest = base::TrimView(rest);
  std::string value;
  if (!ReadOperand(rest, value)) return false;
  automation::TitlePattern pattern = automation::ParseTitlePattern(base::UpperLatin1(value));
  automation::WindowId window = automation::FindWindowByTitle(pattern);
  if (window == 0) {
    state.ioStatus = 1;
    return true;
  }
  if (verb == "FECHA")
    automation::ActOnWindow(window, automation::WindowAction::Close);
  else if (verb == "NORMAL")
    automation::ActOnWindow(window, automation::WindowAction::Normal);
  else if (verb == "MAXIMIZA")
    automation::ActOnWindow(window, automation::WindowAction::Maximise);
  else if (verb == "MINIMIZA")
    automation::ActOnWindow(window, automation::WindowAction::Minimise);
  else
    return false;
  return true;
}

bool CmdCaptura(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  if (rest.empty()) return false;
  std::string verb = TakeVerb(rest);
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  std::string text;
  if (verb == "T\xCDTULO" || verb == "TITULO" || verb == "ATIVA") {
    text = automation::WindowTitle(automation::ForegroundWindow(), kCaptureChars);
  } else if (verb == "FOCO") {
    // Only the program's own window can have its focus window read.
    if (automation::OwnWindowInFront()) text = screen::ScreenTitle().substr(0, kCaptureChars);
  } else if (verb == "CAMPO") {
    automation::KeyCombo(36, {}, kTypingDelayMs);
    automation::KeyCombo(35, automation::Modifiers{.shift = true}, kTypingDelayMs);
    automation::KeyCombo(45, automation::Modifiers{.ctrl = true}, kTypingDelayMs);
    text = screen::ClipboardGetText().substr(0, kCaptureChars);
  }
  Variable(code) = std::move(text);
  return true;
}

bool CmdTransfere(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  if (rest.empty()) return false;
  bool toClipboard;
  if (base::StartsWithUpper(rest, "DE ")) {
    rest.remove_prefix(3);
    toClipboard = true;
  } else if (base::StartsWithUpper(rest, "PARA ")) {
    rest.remove_prefix(5);
    toClipboard = false;
  } else {
    return false;
  }
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  if (!base::TrimView(rest).empty()) return false;
  if (toClipboard)
    screen::ClipboardPutText(Variable(code));
  else
    Variable(code) = screen::ClipboardGetText().substr(0, kClipboardChars);
  return true;
}

bool CmdHandle(std::string_view argument) {
  std::string_view rest = argument;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  Variable(code) = std::to_string(screen::ScreenWindowId());
  return true;
}

}  // namespace interpreter
