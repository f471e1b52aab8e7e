// The console commands: ESCREVE, FALA, FALAHORA, SOLETRA, BIPA, TELA, COR, FUNDO,
// TITULO and MENU.
#include "base/bytes.h"
#include "console/menu.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"
#include "speech/numbers.h"
#include "speech/sound.h"
#include "speech/speech.h"

namespace interpreter {

bool CmdEscreve(std::string_view argument) {
  InterpreterState& state = State();
  state.ioStatus = 0;
  std::string_view rest = argument;
  LineEnd lineEnd = LineEnd::CrLf;
  if (!rest.empty() && rest.back() == '&') {
    rest = base::TrimView(rest.substr(0, rest.size() - 1));
    lineEnd = LineEnd::None;
  }
  int channel = -1;
  bool mute = false;
  if (!rest.empty() && rest[0] == '#') {
    if (rest.size() < 2 || !base::IsDigit(static_cast<unsigned char>(rest[1]))) {
      speech::WriteLineSpeak("Erro no processamento de arquivo");
      return false;
    }
    channel = rest[1] - '0';
    rest.remove_prefix(2);
  } else if (base::StartsWithUpper(rest, "MUDO")) {
    rest.remove_prefix(4);
    mute = true;
  }
  rest = base::TrimView(rest);
  std::string text;
  if (rest.empty()) {
    lineEnd = LineEnd::CrLf;
  } else {
    std::string value;
    while (ReadOperand(rest, value)) text += value;
  }

  if (channel >= 0) {
    if (!ChannelWriteText(channel, text, lineEnd)) {
      speech::WriteLineSpeak("Erro no processamento de arquivo");
      return false;
    }
  } else {
    screen::ScreenWrite(text);
    if (lineEnd == LineEnd::CrLf) screen::ScreenWrite("\r\n");
    screen::ScreenFlush();
    if (!mute) speech::Speak(text);
  }
  if (!rest.empty()) return false;
  speech::SpeechWaitWhileBusy();
  return true;
}

}  // namespace interpreter

namespace interpreter {
namespace {

// Reads operands one after the other until one cannot be read, joining their values.
std::string JoinOperands(std::string_view& rest) {
  std::string text;
  std::string value;
  while (ReadOperand(rest, value)) text += value;
  return text;
}

// One operand, or an empty text when none can be read.
std::string OperandOrEmpty(std::string_view& rest) {
  std::string value;
  if (!ReadOperand(rest, value)) value.clear();
  return value;
}

bool ReadInteger(std::string_view& rest, int32_t& number) {
  std::string value;
  return ReadOperand(rest, value) && ToInteger(base::TrimView(value), number);
}

bool StripAmpersand(std::string_view& rest) {
  if (rest.empty() || rest.back() != '&') return false;
  rest = base::TrimView(rest.substr(0, rest.size() - 1));
  return true;
}

// "@column,row", each a decimal integer with blanks allowed around it.
bool ReadCursorPosition(std::string_view text, int32_t& column, int32_t& row) {
  if (text.empty() || text[0] != '@') return false;
  text.remove_prefix(1);
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  return ToInteger(base::TrimView(text.substr(0, comma)), column) &&
         ToInteger(base::TrimView(text.substr(comma + 1)), row);
}

// The key text of a key that ended a menu: the byte itself, "#" and a control byte's
// code, or "#0#" and a special key's code.
std::string MenuKeyText(uint8_t key, uint8_t special) {
  if (key == 0) return "#0#" + base::Decimal(special);
  if (key < 32) return "#" + base::Decimal(key);
  return std::string(1, static_cast<char>(key));
}

bool MenuExecute(std::string_view rest) {
  InterpreterState& state = State();
  int itemCode = 0;
  int keyCode = 0;
  int textCode = 0;
  if (!ReadTarget(rest, itemCode) || !ReadTarget(rest, keyCode) || !ReadTarget(rest, textCode))
    return false;
  if (!console::MenuExists()) return false;
  int32_t chosen = 0;
  uint8_t key = 0;
  uint8_t special = 0;
  do {
    int32_t start = 0;
    if (!ToInteger(base::TrimView(Variable(itemCode)), start)) start = state.currentMenuItem;
    if (start <= 0) start = 1;
    console::MenuRun(start, chosen, key, console::SpeakFirst::Yes, special);
  } while (key == 0 && (special < 59 || special > 70));
  std::string text;
  uint8_t mark = 0;
  console::MenuItem(chosen, text, mark);
  Variable(itemCode) = base::Decimal(chosen);
  Variable(keyCode) = MenuKeyText(key, special);
  Variable(textCode) = std::move(text);
  return base::TrimView(rest).empty();
}

}  // namespace

bool CmdFala(std::string_view argument) {
  std::string_view rest = argument;
  bool wait = !StripAmpersand(rest);
  if (rest.empty()) {
    speech::SpeechStopAll();
    if (wait) speech::SpeechWaitWhileBusy();
    return true;
  }
  std::string text = JoinOperands(rest);
  speech::Speak(text);
  if (wait) speech::SpeechWaitWhileBusy();
  return rest.empty();
}

bool CmdFalaHora(std::string_view argument) {
  if (argument.empty()) return false;
  std::string_view rest = argument;
  std::string value = OperandOrEmpty(rest);
  auto digit = [&](size_t i) { return base::IsDigit(static_cast<unsigned char>(value[i])); };
  // Hours and minutes are two digits each; anything else is not a time to speak.
  if (value.size() != 5 || value[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return false;
  speech::SpeakHoursMinutes((value[0] - '0') * 10 + (value[1] - '0'),
                            (value[3] - '0') * 10 + (value[4] - '0'));
  speech::SpeechWaitWhileBusy();
  return true;
}

bool CmdSoletra(std::string_view argument) {
  if (argument.empty()) return false;
  std::string_view rest = argument;
  std::string value = OperandOrEmpty(rest);
  speech::SpellText(value);
  screen::ScreenWrite(value);
  screen::ScreenFlush();
  speech::SpeechWaitWhileBusy();
  return true;
}

bool CmdBipa(std::string_view argument) {
  std::string_view rest = argument;
  std::string value;
  if (!rest.empty() && !ReadOperand(rest, value)) return false;
  if (value == "1")
    speech::Click();
  else
    speech::Beep();
  return true;
}

bool CmdTela(std::string_view argument) {
  if (argument.empty()) return false;
  std::string text = base::UpperLatin1(argument);
  if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z') text = Variable(text[0]);
  int32_t column = 0;
  int32_t row = 0;
  if (text == "LIMPA")
    screen::ScreenClear();
  else if (text == "MINIMIZADA")
    screen::ScreenShow(host::display::ShowCommand::Hide);
  else if (text == "NORMAL")
    screen::ScreenShow(host::display::ShowCommand::RestoreToTop);
  else if (ReadCursorPosition(text, column, row))
    screen::ScreenCursorTo(column, row);
  else
    return false;
  return true;
}

bool CmdCor(std::string_view argument) {
  std::string_view rest = argument;
  int32_t colour = 0;
  if (!ReadInteger(rest, colour)) return false;
  screen::ScreenSetTextColour(static_cast<uint8_t>(colour));
  return true;
}

bool CmdFundo(std::string_view argument) {
  std::string_view rest = argument;
  int32_t colour = 0;
  if (!ReadInteger(rest, colour)) return false;
  screen::ScreenSetBackColour(static_cast<uint8_t>(colour));
  return true;
}

bool CmdTitulo(std::string_view argument) {
  if (argument.empty()) return false;
  std::string_view rest = argument;
  screen::ScreenSetTitle(OperandOrEmpty(rest));
  return true;
}

bool CmdMenu(std::string_view argument) {
  std::string_view rest = argument;
  auto subcommand = [&](std::string_view word) {
    if (!base::StartsWithUpper(rest, word)) return false;
    rest = base::TrimView(rest.substr(word.size()));
    return true;
  };
  if (subcommand("CRIA")) {
    int32_t box[4] = {};
    for (int32_t& value : box)
      if (!ReadInteger(rest, value)) return false;
    console::MenuBegin(box[0], box[1], box[2], box[3]);
    State().currentMenuItem = 1;
    return base::TrimView(rest).empty();
  }
  if (subcommand("ADICIONA")) {
    if (!console::MenuExists()) return false;
    console::MenuAdd(OperandOrEmpty(rest));
    return base::TrimView(rest).empty();
  }
  if (subcommand("TERMINA")) {
    console::MenuClearBox();
    console::MenuEnd();
    return rest.empty();
  }
  if (subcommand("EXECUTA")) return MenuExecute(rest);
  return false;
}

}  // namespace interpreter
