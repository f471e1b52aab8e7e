// LE and LÊ: reading a line, a key or a channel line into a variable.
#include "automation/automation.h"
#include "base/bytes.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

enum class Source : uint8_t { Spoken, Channel, Edit, Mute, Password };

// The key text a script sees for one key taken from the queue.
std::string ReadKeyText(bool withModifiers, bool echo) {
  // With echo the key stops the speech and is spoken; a special key's code byte is
  // always taken silently.
  uint8_t key = echo ? speech::KeyReadEcho() : screen::KeyRead();
  // The modifiers are those held when the key is taken, not when its code byte follows.
  host::display::Modifiers mods = screen::KeyModifiers();
  std::string text;
  if (withModifiers) {
    text += mods.shift ? '1' : '0';
    text += mods.ctrl ? '1' : '0';
    text += mods.alt ? '1' : '0';
  }
  if (key == 0) {
    text += "#0#";
    text += base::Decimal(screen::KeyRead());
  } else if (key < 32 || withModifiers) {
    text += '#';
    text += base::Decimal(key);
  } else {
    text += static_cast<char>(key);
  }
  return text;
}

}  // namespace

bool CmdLe(std::string_view argument) {
  InterpreterState& state = State();
  state.ioStatus = 0;
  std::string text(base::TrimView(argument));
  if (text.empty()) {
    screen::ScreenReadLineText();
    return true;
  }
  if (base::StartsWithUpper(text, "MOUSE ") || base::StartsWithUpper(text, "RATO "))
    return InvalidCommand();  // the mouse position comes with desktop automation

  bool withModifiers = false;
  size_t tecla = base::UpperLatin1(text).find("TECLA ");
  if (tecla != std::string::npos) {
    text.erase(tecla, 6);
    text = base::Trim(text);
    if (text.empty() || text.back() != '&') text += '&';
    withModifiers = true;
  }
  bool singleKey = false;
  if (!text.empty() && text.back() == '&') {
    text.pop_back();
    text = base::Trim(text);
    singleKey = true;
    if (text.empty()) {
      screen::KeyRead();
      return true;
    }
  }

  std::string_view rest = text;
  Source source = Source::Spoken;
  int channel = -1;
  if (rest[0] == '#') {
    if (!ReadChannel(rest, channel)) return false;
    if (rest.empty()) {
      speech::WriteLineSpeak("Erro no processamento de arquivo");
      return false;
    }
    source = Source::Channel;
  } else if (base::StartsWithUpper(rest, "EDITA")) {
    rest.remove_prefix(5);
    source = Source::Edit;
  } else if (base::StartsWithUpper(rest, "CONSOLE ")) {
    // The output collected from the program started with its output captured.
    rest.remove_prefix(8);
    int code = 0;
    if (!ReadTarget(rest, code)) return false;
    Variable(code) = automation::ProcessReadOutput();
    return true;
  } else if (base::StartsWithUpper(rest, "MUDO")) {
    rest.remove_prefix(4);
    source = Source::Mute;
  } else if (base::StartsWithUpper(rest, "SENHA")) {
    rest.remove_prefix(5);
    source = Source::Password;
  }
  int code = 0;
  if (!ReadTarget(rest, code)) return false;

  std::string value;
  if (source == Source::Channel) {
    ChannelReadLine(channel, value);
  } else if (singleKey) {
    value = ReadKeyText(withModifiers, source != Source::Mute);
  } else if (source == Source::Password) {
    uint8_t attribute = screen::ScreenCurrentAttribute();
    screen::ScreenSetCurrentAttribute(0);
    value = screen::ScreenReadLineText();
    screen::ScreenSetCurrentAttribute(attribute);
  } else {
    // The field editor and the spoken line input arrive with the screen tools; until then
    // every line form takes the plain line input.
    value = screen::ScreenReadLineText();
  }
  Variable(code) = std::move(value);
  return true;
}

}  // namespace interpreter
