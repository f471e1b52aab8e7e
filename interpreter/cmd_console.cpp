// ESCREVE: writing text to the screen (spoken unless MUDO) or to a channel.
#include "base/bytes.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {

bool CmdEscreve(std::string_view argument) {
  InterpreterState& state = State();
  state.ioStatus = 0;
  std::string_view rest = argument;
  bool lineEnd = true;
  if (!rest.empty() && rest.back() == '&') {
    rest = base::TrimView(rest.substr(0, rest.size() - 1));
    lineEnd = false;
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
    lineEnd = true;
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
    if (lineEnd) screen::ScreenWrite("\r\n");
    screen::ScreenFlush();
    if (!mute) speech::Speak(text);
  }
  if (!rest.empty()) return false;
  speech::SpeechWaitWhileBusy();
  return true;
}

}  // namespace interpreter
