// Speaking text and recorded prompts, and writing while speaking.
#include "speech/speech.h"

#include <filesystem>

#include "host/fs/path.h"
#include "host/trace/trace.h"
#include "screen/config.h"
#include "screen/screen.h"

namespace speech {
namespace {

struct SpeechState {
  std::string soundFolder;
  std::string lettersFolder;
};

SpeechState state;

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

std::string SoundPath(std::string_view name) {
  std::string folder = !name.empty() && name[0] == '_' ? state.lettersFolder : state.soundFolder;
  return folder + std::string(name) + ".wav";
}

bool FileExists(const std::string& text) {
  std::error_code error;
  return std::filesystem::is_regular_file(host::fs::ToHostPath(text), error);
}

}  // namespace

void SpeechStart(int, std::string_view soundFolder) {
  std::string legacy = screen::ConfigRead("ORVALO", "LEGADO");
  screen::ConfigSetLegacyFallback(!legacy.empty() && base::UpperByte(legacy[0]) == 'S');
  state.soundFolder = WithSeparator(std::string(soundFolder));
  std::string letters = screen::ConfigRead("TRADUTOR", "DIRLETRAS");
  state.lettersFolder = WithSeparator(letters.empty() ? "c:\\sorbal\\som\\letras" : letters);
}

void SpeechShutdown() {
  SpeechWaitWhileBusy();
  SpeechStopAll();
}

void Speak(std::string_view text) { host::trace::Write("say", text); }

bool SoundNameExists(std::string_view name) { return FileExists(SoundPath(name)); }

void PlaySoundName(std::string_view name) {
  SpeechWaitPending();
  host::trace::Write("wav", std::string(name) + ".wav");
}

void WriteSpeak(std::string_view text) {
  screen::ScreenWrite(text);
  screen::ScreenFlush();
  Speak(text);
}

void WriteLineSpeak(std::string_view text) {
  WriteSpeak(text);
  screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
}

void WriteSpeakNumber(int32_t n) { WriteSpeak(base::Decimal(n)); }

void SpeechWaitWhileBusy() {
  while (SpeechBusy()) {
    if (screen::KeyAvailable()) {
      SpeechStopAll();
      break;
    }
    screen::PauseMs(10);
  }
}

std::string SoundFolder() { return state.soundFolder; }
std::string LettersFolder() { return state.lettersFolder; }

void SpeechReset() { state = SpeechState{}; }

}  // namespace speech
