// MCI, TOCA, MIDI and MENSAGEM: media playback through MCI command strings, MIDI notes
// and recorded messages.
#include <string>

#include "base/bytes.h"
#include "host/media/mci.h"
#include "host/midi/midi.h"
#include "interpreter/commands.h"
#include "interpreter/memory.h"
#include "interpreter/readers.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace interpreter {
namespace {

// The alias TOCA keeps for the file it plays to the end.
constexpr std::string_view kTocaAlias = "myfile";

// Installs the screen's message pump before every send and returns MCI's reply text. The error
// code is passed back only when the caller asks for it.
std::string SendMci(std::string_view command, host::media::MciError* error = nullptr) {
  host::media::MciSetPump(&screen::PumpAllMessages);
  std::string reply;
  host::media::MciError result = host::media::MciSendString(command, reply);
  if (error != nullptr) *error = result;
  return reply;
}

// Reads count integer operands; false when one cannot be read or is not an integer.
bool ReadIntegers(std::string_view& rest, int32_t* values, int count) {
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (!ReadOperand(rest, text) || !ToInteger(text, values[i])) return false;
  }
  // Trailing blanks are removed so that the callers' empty() test accepts "NL 1 60 100  ".
  rest = base::TrimView(rest);
  return true;
}

bool InRange(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

// Packs the status into the low byte and the two data bytes into the next two. ShortMessage(0x90,
// 60, 100) gives 0x90 | 0x3C00 | 0x640000 = 0x643C90.
uint32_t ShortMessage(int32_t status, int32_t first, int32_t second) {
  return static_cast<uint32_t>(status) | static_cast<uint32_t>(first) << 8 |
         static_cast<uint32_t>(second) << 16;
}

// Reads the output port and sound font from the MIDI section of the configuration. When the open
// fails it speaks the reason and returns false. When no font is configured, the default font's
// name is reported instead.
bool MidiStart() {
  host::midi::MidiSettings settings;
  settings.output = base::Trim(screen::ConfigRead("MIDI", "SAIDA"));
  settings.soundFont = base::Trim(screen::ConfigRead("MIDI", "FONTESOM"));
  host::midi::MidiOpenError error = host::midi::MidiOpen(settings);
  if (error != host::midi::MidiOpenError::None) {
    std::string message = "Erro ao iniciar o MIDI: ";
    switch (error) {
      case host::midi::MidiOpenError::NoSoundFont:
        message += "fonte de sons n\xE3o encontrada: ";
        message += settings.soundFont.empty() ? host::midi::kDefaultSoundFont : settings.soundFont;
        break;
      case host::midi::MidiOpenError::NoPort:
        message += "porta MIDI n\xE3o encontrada: " + settings.output;
        break;
      default:
        message += "sintetizador indispon\xEDvel";
        break;
    }
    speech::WriteLineSpeak(message);
    return false;
  }
  host::midi::MidiShortMessage(0xFF);
  host::midi::MidiShortMessage(0x3F);
  return true;
}

}  // namespace

// MCI takes a target variable and a command string. The variable gets the reply, ioStatus gets the
// numeric error, and MemoryNote then follows any remembered position.
bool CmdMci(std::string_view argument) {
  std::string_view rest = argument;
  int code = 0;
  std::string command;
  if (!ReadTarget(rest, code) || !ReadOperand(rest, command)) return false;
  if (!base::TrimView(rest).empty()) return false;
  // The reply says what happened; CHECA gives the error's number (0 when none), such as
  // 275 for a file not found, so that a script can say why an open failed.
  host::media::MciError error = host::media::MciError::None;
  Variable(code) = SendMci(command, &error);
  State().ioStatus = static_cast<int32_t>(error);
  MemoryNote();
  return true;
}

// With "&" it sends "play" with the file name and returns at once. Without it, the file is opened
// under kTocaAlias and its mode is polled every 100 ms until a key is waiting or the mode is no
// longer "playing". Then it is stopped and closed.
bool CmdToca(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  bool background = false;
  if (!rest.empty() && rest.back() == '&') {
    rest = base::TrimView(rest.substr(0, rest.size() - 1));
    background = true;
  }
  std::string file;
  if (!ReadOperand(rest, file) || !base::TrimView(rest).empty()) return false;
  if (background) {
    SendMci("play " + file);
    return true;
  }
  SendMci("open \"" + file + "\" alias " + std::string(kTocaAlias));
  SendMci("play " + std::string(kTocaAlias));
  std::string status = "status " + std::string(kTocaAlias) + " mode";
  while (true) {
    screen::PauseMs(100);
    std::string mode = SendMci(status);
    // Any reply other than "playing" ends the wait, including the empty reply left when the open
    // failed.
    if (screen::KeyAvailable() || mode != "playing") break;
  }
  // The key that stopped the sound is not passed on to the script.
  while (screen::KeyAvailable()) screen::KeyRead();
  SendMci("stop " + std::string(kTocaAlias));
  SendMci("close " + std::string(kTocaAlias));
  return true;
}

// INICIA opens MIDI only while it is closed. INICIA on an open device falls through to the
// two-letter forms, where "IN" matches nothing, so it returns false. Every other form needs MIDI
// to be open.
bool CmdMidi(std::string_view argument) {
  InterpreterState& state = State();
  std::string upper = base::UpperLatin1(base::TrimView(argument));
  if (upper == "INICIA" && !state.midiOpen) {
    if (!MidiStart()) return false;
    state.midiOpen = true;
    return true;
  }
  if (!state.midiOpen) return false;
  if (upper == "TERMINA") {
    host::midi::MidiClose();
    state.midiOpen = false;
    return true;
  }
  // Sends a note-on with velocity 0 for every note on every channel: 16 × 128 = 2048 messages.
  if (upper == "PANE") {
    for (int32_t channel = 0; channel < 16; ++channel)
      for (int32_t note = 0; note < 128; ++note)
        host::midi::MidiShortMessage(ShortMessage(0x90 + channel, note, 0));
    return true;
  }
  // The remaining forms are two letters followed by numbers, so anything of two characters or
  // fewer has no operands.
  if (upper.size() <= 2) return false;
  std::string_view form = std::string_view(upper).substr(0, 2);
  std::string_view rest = std::string_view(upper).substr(2);
  int32_t values[3] = {0, 0, 0};
  // NL takes a channel, a note and a velocity. Channels 1-16 become the statuses 0x90-0x9F, so "NL
  // 1 60 100" sends 0x643C90.
  if (form == "NL") {
    if (!ReadIntegers(rest, values, 3) || !rest.empty()) return false;
    if (!InRange(values[0], 1, 16) || !InRange(values[1], 0, 127) || !InRange(values[2], 0, 127))
      return false;
    host::midi::MidiShortMessage(ShortMessage(0x90 + values[0] - 1, values[1], values[2]));
    return true;
  }
  // ND sends the note with velocity 0. TT sends a program change, 0xC0 plus the channel, with the
  // second data byte 0.
  if (form == "ND" || form == "TT") {
    if (!ReadIntegers(rest, values, 2) || !rest.empty()) return false;
    if (!InRange(values[0], 1, 16) || !InRange(values[1], 0, 127)) return false;
    if (form == "ND") {
      host::midi::MidiShortMessage(ShortMessage(0x90 + values[0] - 1, values[1], 0));
    } else if (!host::midi::MidiShortMessage(ShortMessage(0xC0 + values[0] - 1, values[1], 0))) {
      screen::ScreenWrite("erro em ProgramChange\r\n");
      screen::ScreenFlush();
    }
    return true;
  }
  return false;
}

// The name is uppercased, and ".WAV" is appended unless it already appears anywhere in it, so
// "ola" plays "OLA.WAV".
bool CmdMensagem(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  if (rest.empty()) return false;
  std::string file;
  if (!ReadOperand(rest, file)) return false;
  file = base::UpperLatin1(file);
  if (file.find(".WAV") == std::string::npos) file += ".WAV";
  speech::WavPlayFile(file);
  return true;
}

}  // namespace interpreter
