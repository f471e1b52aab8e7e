// Speaking text, characters, prompts and signals, and writing while speaking.
#include "speech/speech.h"

#include "base/number_words.h"
#include "base/wav_header.h"
#include "engines/diphone/diphone.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/power/battery.h"
#include "host/system/paths.h"
#include "host/trace/trace.h"
#include "screen/config.h"
#include "screen/magnifier.h"
#include "screen/screen.h"
#include "speech/numbers.h"
#include "speech/sapi.h"
#include "speech/shell_open.h"
#include "speech/sound.h"
#include "speech/speech_state.h"
#include "speech/wav_player.h"

namespace speech {

// The single speech state of the program. State() reaches it through the reference below, and
// SpeechReset replaces it as a whole.
SpeechState theState;

namespace {

FrontEndState& Front() {
  return State().front;
}

// 256 8-bit samples at 11025 Hz make a click of about 23 ms.
constexpr size_t kClickSamples = 256;
// The voice's folder settings are kept whole up to the ini value limit: a longer cut
// would silently point a deep installation at a folder that does not exist.
constexpr size_t kVoiceFolderMax = 255;

SpeechState& state = theState;

// The generator restarts from the same seed on every call, so every rebuilt click has identical
// samples. Only bits 16 and up of each step are used.
std::vector<uint8_t> MakeClick() {
  std::vector<uint8_t> image = base::WavMakeHeader(kClickSamples, 11025, 1, 8);
  // 64 pseudo-random samples between 128 and 187, then silence.
  uint32_t seed = 0x2545F491u;
  for (size_t i = 0; i < kClickSamples; ++i) {
    seed = seed * 1103515245u + 12345u;
    image.push_back(i < 64 ? static_cast<uint8_t>(128 + (seed >> 16) % 60) : 128);
  }
  return image;
}

// Adds '/' unless the folder already ends in '/' or '\\', so names can be appended directly. An
// empty folder stays empty.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

std::string CurrentFolder() {
  std::string folder;
  host::fs::CurrentFolder(folder);
  return folder;
}

bool FileExists(const std::string& text) {
  return host::fs::IsRegularFile(host::fs::ToHostPath(text));
}

// Any non-empty value whose first byte is not 'N' or 'n' counts as on, e.g. "Sim" or "1". An empty
// value counts as off.
bool FlagOn(std::string_view value) {
  return !value.empty() && base::UpperByte(static_cast<unsigned char>(value[0])) != 'N';
}

// The engine's letters folder once it is open, else the front end's own.
std::string CharacterFolder() {
  std::string folder = diphone::LettersFolder();
  return folder.empty() ? Front().lettersFolder : folder;
}

// A run the built-in voice reads at once: words and the spaces between them.
bool IsWordChar(unsigned char c) {
  return c == ' ' || base::IsWordByte(c);
}

// Polls every 5 ms. SpeechBusy stops all sound when a key is waiting, so a key press ends this
// wait at once.
void WaitWhileBusy() {
  while (SpeechBusy()) screen::PauseMs(5);
}

// The built-in voice's images go to the WAV player, one at a time.
class PlayerSink : public diphone::DiphoneSink {
 public:
  // Each image plays to its end before control returns to the engine, so the engine's images never
  // overlap.
  void Play(const uint8_t* image, size_t size) override { WavPlayImageWait(image, size); }
  void Drain() override { SpeechWaitWhileBusy(); }
};

// One sink serves the whole program run; SpeechOpenVoice hands it to the engine before opening.
diphone::DiphoneSink& VoiceSink() {
  static PlayerSink sink;
  return sink;
}

// A folder setting of [TRADUTOR] as the file itself holds it: no fallback to the
// installation's copy and no folder substitutions.
std::string VoiceFolderSetting(std::string_view key) {
  std::string value = screen::ConfigReadRaw("TRADUTOR", key);
  if (value.size() > kVoiceFolderMax) value.resize(kVoiceFolderMax);
  return value;
}

// A pause character at the front of text: spoken, then the pause that follows it.
void SpeakPauseCharacter(std::string_view text) {
  // text must not be empty. A waiting key skips the character. Otherwise earlier sound finishes
  // first, so the pause follows the spoken character. '(' ')' ':' ';' always pause; ',' '-' and
  // '.' pause only before a space, so "3.5" gets no pause but "fim. " gets pauseFullStop.
  if (screen::KeyAvailable()) return;
  WaitWhileBusy();
  uint8_t p = static_cast<uint8_t>(text[0]);
  SpeakChar(p);
  bool spaceFollows = text.size() > 1 && text[1] == ' ';
  if (p == '(' || p == ')' || p == ':' || p == ';')
    PauseUnlessKey(Front().pauseColon);
  else if ((p == ',' || p == '-') && spaceFollows)
    PauseUnlessKey(Front().pauseComma);
  else if (p == '.' && spaceFollows)
    PauseUnlessKey(Front().pauseFullStop);
}

void SpeakBuiltIn(std::string_view input) {
  std::string text(input);
  // The trailing space gives every lookahead a following character. A final "." or "," therefore
  // still pauses, and the last word run always ends inside the text.
  text += ' ';
  // The loop ends as soon as SpeechStopAll sets the flag again, including from a nested call
  // triggered by a key.
  SoundClearStopRequested();
  Front().lastSymbol = ' ';
  Front().repeatCount = 0;
  size_t at = 0;
  auto rest = [&]() { return std::string_view(text).substr(at); };
  while (!SoundStopRequested() && at < text.size()) {
    if (screen::KeyAvailable()) {
      SpeechStopAll();
      return;
    }
    // Each leading zero is spoken on its own, so "007" gives two "_zero" sounds followed by the
    // number seven.
    while (at < text.size() && text[at] == '0') {
      PlaySoundName("_zero");
      ++at;
    }
    if (at >= text.size()) break;
    unsigned char first = static_cast<unsigned char>(text[at]);
    if (first >= '1' && first <= '9') {
      size_t end = at;
      bool hyphen = false;
      while (end < text.size() &&
             (base::IsDigit(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
        hyphen = hyphen || text[end] == '-';
        ++end;
      }
      std::string_view run = std::string_view(text).substr(at, end - at);
      // Runs of digits and hyphens with a hyphen, or of 7 or more characters, are spelled. Shorter
      // pure digit runs become number words: "123456" is read as a number, while "1234567" and
      // "12-34" are spelled.
      if (hyphen || run.size() >= 7)
        SpellText(run);
      else
        SpeakWords(base::NumberWords(std::stoll(std::string(run))), Gender::Masculine);
      at = end;
      continue;
    }
    if (IsWordChar(first)) {
      size_t end = at;
      while (end < text.size() && IsWordChar(static_cast<unsigned char>(text[end]))) ++end;
      std::string_view run = std::string_view(text).substr(at, end - at);
      // "www" in any case is spelled letter by letter rather than read as a word.
      if (base::UpperLatin1(run) == "WWW")
        SpellText(run);
      else
        diphone::DiphoneSpeakPhonetic(diphone::DiphoneTranscribe(run),
                                      diphone::PunctSounds::AsPauses);
      at = end;
      // Hyphenated words are spoken as one run.
      if (at + 1 < text.size() && text[at] == '-' &&
          base::IsWordByte(static_cast<unsigned char>(text[at + 1])))
        ++at;
      continue;
    }
    uint8_t c = first;
    // Only a different symbol resets the count; words and numbers in between do not. From the
    // fifth repeat on, a click plays and c becomes a space, so the branches below that test c stay
    // silent for it.
    if (c == Front().lastSymbol) {
      if (++Front().repeatCount > 3) {
        Click();
        c = ' ';
      }
    } else {
      Front().lastSymbol = c;
      Front().repeatCount = 0;
    }
    std::string_view here = rest();
    if (here[0] == '-') {
      char next = here.size() >= 2 ? here[1] : ' ';
      // A hyphen followed by a space, another hyphen or the end is a pause character. Before a
      // digit it plays "_MENOS", so "-5" gives minus then five. Otherwise it is spoken as a
      // character.
      if (next == ' ' || next == '-')
        SpeakPauseCharacter(here);
      else if (base::IsDigit(static_cast<unsigned char>(next)))
        PlaySoundName("_MENOS");
      else
        SpeakChar('-');
    } else if (here.substr(0, 3) == "://") {
      // In "://" only the ':' is spelled, with no colon pause. The slashes that follow are spoken
      // one by one through this loop.
      SpellText(here.substr(0, 1));
    } else if (c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';') {
      SpeakPauseCharacter(here);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    } else if (!screen::KeyAvailable()) {
      // A waiting key skips the character, and the check at the top of the loop then stops
      // everything.
      SpeakChar(c);
    }
    ++at;
  }
}

// The click and the beep have trace lines of their own, so their samples go to the
// player directly rather than as traced images.
void PlaySignal(const std::vector<uint8_t>& image) {
  // The first 44 bytes are the canonical WAV header. Only the samples go to the player, in the
  // format that header declares.
  WavPlayPcm(image.data() + 44, image.size() - 44, 11025, 1, 8);
  WaitWhileBusy();
}

// 512 samples of a 1378 Hz triangle tone, its last sample silent.
std::vector<uint8_t> BeepImage() {
  // An 8-sample period at 11025 Hz gives 11025 / 8 ≈ 1378 Hz, and 512 samples last about 46 ms.
  static constexpr uint8_t kPattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  std::vector<uint8_t> image = base::WavMakeHeader(512, 11025, 1, 8);
  for (int i = 0; i < 512; ++i) image.push_back(kPattern[i % 8]);
  image.back() = 128;
  return image;
}

}  // namespace

void SpeechStart(int speed, std::string_view soundFolder) {
  screen::LowVisionConfigure();
  std::string legacy = screen::ConfigRead("ORVALO", "LEGADO");
  // The legacy fallback is enabled only when LEGADO begins with 'S' or 's'.
  screen::ConfigSetLegacyFallback(!legacy.empty() &&
                                  base::UpperByte(static_cast<unsigned char>(legacy[0])) == 'S');
  if (speed <= 0)
    speed = screen::ConfigParseInt(screen::ConfigRead("TRADUTOR", "VELOCIDADE")).value;
  // The argument wins when positive; otherwise the configured speed is used. Anything outside 1 to
  // 5 becomes 3, e.g. an argument of 0 with a configured "7" gives 3.
  if (speed <= 0 || speed > 5) speed = 3;
  Front().speed = speed;
  SpeechApplyVoiceSettings(speed);
  int opened = SpeechOpenVoice();
  // On failure the open code and the database name are printed, a line is read from the user, and
  // ScreenCloseAndHalt is called.
  if (opened != diphone::kOpenReady) {
    std::string name = diphone::DiphoneDatabaseName();
    screen::ScreenWrite("Erro de inicializa\xE7\xE3o: " + base::Decimal(opened) + "\r\n");
    screen::ScreenWrite("Banco de dados de voz: " + name + "\r\n");
    screen::ScreenFlush();
    diphone::DiphoneClose();
    screen::ScreenReadLineText();
    screen::ScreenCloseAndHalt();
  }
  Front().soundFolder = WithSeparator(std::string(soundFolder));
  std::string letters = screen::ConfigRead("TRADUTOR", "DIRLETRAS");
  Front().lettersFolder = WithSeparator(
      letters.empty() ? host::fs::FromHostPath(host::system::InstallDataFolder() + "/letras")
                      : letters);
  SpeechApplyVoiceSettings(speed);

  // The external synthesizer stays off unless SAPI is on and SynthOpen succeeds. Speak routes by
  // this flag.
  SoundSetExternalActive(false);
  std::string sapi = screen::ConfigRead("TRADUTOR", "SAPI");
  if (FlagOn(sapi)) {
    auto number = [](const char* key) {
      return screen::ConfigParseInt(screen::ConfigRead("SERVFALA", key)).value;
    };
    int32_t voice = number("VOZ"), rate = number("VELOCIDADE"), pitch = number("TOM"),
            kind = number("TIPOSAPI");
    // Marela keeps a default speed of its own, since the shared one means words per minute
    // to other kinds.
    if (kind == kSynthMarela && screen::ConfigRead("SERVFALA", "VELOCIDADE").empty())
      rate = screen::ConfigParseInt(screen::ConfigRead("MARELATTS", "VELOCIDADE")).value;
    // A rate above 10 becomes 0, the normal rate, for every kind except SAPI 4, which counts in
    // words per minute. For example, 175 with kind 5 becomes 0.
    if (kind != kSynthSapi4 && rate > 10) rate = 0;
    SoundSetExternalActive(SynthOpen(voice, rate, pitch, "", kind));
  }
}

// Returns the engine's open code; SpeechStart treats anything other than kOpenReady as fatal.
int SpeechOpenVoice() {
  std::string letters = VoiceFolderSetting("dirLetras");
  std::string diphones = VoiceFolderSetting("DIRDIFONES");
  // Without settings the installed data folders are used, so that a personal
  // configuration file that leaves these keys out still finds the voice.
  if (letters.empty())
    letters = host::fs::FromHostPath(host::system::InstallDataFolder()) + "/letras";
  if (diphones.empty())
    diphones = host::fs::FromHostPath(host::system::InstallDataFolder()) + "/difones";
  diphone::DiphoneSetSink(&VoiceSink());
  return diphone::DiphoneOpen(letters, diphones);
}

// The speed is appended to every key, so speed 3 reads CORTEFON3, PAUSAPONTO3 and so on. wholeOr
// keeps its fallback unless the parsed value is whole, while CORTEFON takes its parsed value as
// is. Pauses default to 250, 150 and 200 ms.
void SpeechApplyVoiceSettings(int speed) {
  std::string n = base::Decimal(speed);
  auto read = [&](const char* key) {
    return screen::ConfigRead("SINTETIZADOR", std::string(key) + n);
  };
  auto wholeOr = [&](const char* key, int32_t fallback) {
    screen::ConfigNumber number = screen::ConfigParseInt(read(key));
    return number.whole ? number.value : fallback;
  };
  int32_t cut = screen::ConfigParseInt(read("CORTEFON")).value;
  int32_t minimum = wholeOr("SOBRAFON", 0);
  int32_t gap = wholeOr("INTERPAL", 0);
  Front().cutting = FlagOn(read("CORTAFALA")) ? FastCutting::On : FastCutting::Off;
  Front().fastRate = FlagOn(read("RAPIDINHO")) ? FastRate::OneAndAHalf : FastRate::Off;
  diphone::DiphoneSetCuts(cut, minimum, gap);
  WavSetFastSpeech(Front().fastRate, Front().cutting);
  Front().pauseFullStop = wholeOr("PAUSAPONTO", 250);
  Front().pauseComma = wholeOr("PAUSAVIRG", 150);
  Front().pauseColon = wholeOr("PAUSADOISPONTOS", 200);
}

void SpeechShutdown() {
  // Waits for speech in progress first (a key cuts this short), then stops everything. The
  // external synthesizer is closed before the built-in engine.
  WaitWhileBusy();
  SpeechStopAll();
  if (SoundExternalActive()) {
    SynthClose();
    SoundSetExternalActive(false);
  }
  diphone::DiphoneClose();
}

void Speak(std::string_view text) {
  host::trace::Write("say", text);
  // External text waits for earlier sound and is dropped when a key is waiting. It is marked
  // pending, so that the next character, sound name or click waits for it.
  if (SoundExternalActive()) {
    WaitWhileBusy();
    if (screen::KeyAvailable()) return;  // a waiting key drops the text
    SynthSpeak(text);
    SoundMarkUtterancePending();
    return;
  }
  SpeakBuiltIn(text);
}

void SpeakChar(uint8_t c) {
  // The pending external utterance finishes first. Bytes 1 to 11 and 13 to 31 are silent. Others
  // play "_<code>.wav", e.g. 'A' plays "_65.wav", with "_unknown.wav" when that file is missing.
  SpeechWaitPending();
  if ((c >= 1 && c <= 11) || (c >= 13 && c <= 31)) return;
  std::string folder = CharacterFolder();
  std::string file = folder + "_" + base::Decimal(c) + ".wav";
  if (!FileExists(file)) file = folder + "_unknown.wav";
  WavPlayFile(file);
}

bool SoundNameExists(std::string_view name) {
  // Names starting with '_' come from the front end's letters folder and all others from the sound
  // folder. PlaySoundName uses the same rule.
  std::string folder =
      !name.empty() && name[0] == '_' ? Front().lettersFolder : Front().soundFolder;
  return FileExists(folder + std::string(name) + ".wav");
}

void PlaySoundName(std::string_view name) {
  SpeechWaitPending();
  std::string folder =
      !name.empty() && name[0] == '_' ? Front().lettersFolder : Front().soundFolder;
  WavPlayFile(folder + std::string(name) + ".wav");
}

void SpellText(std::string_view text) {
  for (char c : text) {
    // Spelling stops at the first waiting key; each character goes through SpeakChar.
    if (screen::KeyAvailable()) break;
    SpeakChar(static_cast<uint8_t>(c));
  }
}

void DialTones(std::string_view text) {
  // Fast speech is turned off for the tones and the saved rate is restored afterwards. '*' plays
  // the file named with 'X', and 100 ms separate the tones. A ',' waits one second, and any other
  // character is ignored.
  FastRate fastRate = Front().fastRate;
  WavSetFastSpeech(FastRate::Off, Front().cutting);
  for (char raw : text) {
    char c = static_cast<char>(base::UpperByte(static_cast<unsigned char>(raw)));
    if (base::IsDigit(static_cast<unsigned char>(c)) || c == '#' || c == '*') {
      WavPlayFile(CharacterFolder() + "dtmf_" + (c == '*' ? 'X' : c) + ".wav");
      WaitWhileBusy();
      screen::PauseMs(100);
    } else if (c == ',') {
      screen::PauseMs(1000);
    }
  }
  WavSetFastSpeech(fastRate, Front().cutting);
}

void SpeakBatteryStatus() {
  host::power::PowerStatus power = host::power::ReadPowerStatus();
  // Without a battery only "_SEMBAT" plays; otherwise the percentage is spoken, e.g. "85%".
  // "_SEMENER" follows whenever the power is not on mains.
  if (!power.hasBattery)
    PlaySoundName("_SEMBAT");
  else
    Speak(base::Decimal(power.percent) + "%");
  if (!power.onMains) PlaySoundName("_SEMENER");
}

void Click() {
  SpeechWaitPending();
  host::trace::Write("click");
  // Cutting is off while the click plays and is restored afterwards.
  WavSetFastSpeech(Front().fastRate, FastCutting::Off);
  PlaySignal(Front().click);
  WavSetFastSpeech(Front().fastRate, Front().cutting);
}

void Beep() {
  SpeechWaitPending();
  while (screen::KeyAvailable()) screen::KeyRead();
  host::trace::Write("beep");
  PlaySignal(BeepImage());
}

void SystemBeep() {
  // Neither waits for pending speech nor for the beep's end; returns while the beep is still
  // playing.
  host::trace::Write("beep");
  std::vector<uint8_t> image = BeepImage();
  WavPlayPcm(image.data() + 44, image.size() - 44, 11025, 1, 8);
}

void WriteSpeak(std::string_view text) {
  // The text is shown and flushed before speech starts.
  screen::ScreenWrite(text);
  screen::ScreenFlush();
  Speak(text);
}

void WriteLineSpeak(std::string_view text) {
  WriteSpeak(text);
  screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
}

void WriteSpeakNumber(int32_t n) {
  WriteSpeak(base::Decimal(n));
}

uint8_t KeyReadEcho() {
  uint8_t b = screen::KeyRead();
  // Sound in progress is stopped before the echo, so the key is heard at once.
  SpeechStopAll();
  SpeakChar(b);
  return b;
}

void SpeechWaitWhileBusy() {
  WaitWhileBusy();
}

void PauseUnlessKey(int32_t ms) {
  // Pauses in 50 ms steps rounded down, so 120 gives two steps, 100 ms. Once a key waits, the
  // remaining steps return without pausing.
  for (int32_t step = 0; step < ms / 50; ++step)
    if (!screen::KeyAvailable()) screen::PauseMs(50);
}

void OpenTarget(std::string_view input) {
  std::string text(input.substr(0, 255));
  WaitWhileBusy();
  std::string program;
  std::vector<std::string> arguments;
  std::string upper = base::UpperLatin1(text);
  if (upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 ||
      upper.rfind("WWW.", 0) == 0) {
    program = screen::ConfigRead("ORVALO", "PROG.HTM");
    if (program.empty()) program = "xdg-open";
    arguments.push_back(text);
  } else {
    size_t dot = text.find('.');
    std::string ext = dot == std::string::npos ? "" : base::UpperLatin1(text.substr(dot + 1, 3));
    if (ext == "EXE" || ext == "COM") {
      // A program, started directly; a relative name is taken from the current folder.
      program = text;
      // program is not empty here, because a non-empty extension needs text after a dot. A leading
      // '~' is treated like an absolute path.
      if (program[0] != '/' && program[0] != '~')
        program = host::fs::FromHostPath(CurrentFolder()) + "/" + program;
    } else {
      program = ext.empty() ? "" : screen::ConfigRead("ORVALO", "PROG." + ext);
      // Without a configured program the text itself is opened: the desktop's file
      // associations decide.
      if (program.empty())
        program = text;
      else
        arguments.push_back(text);
    }
  }
  // The joined command line is only for the trace; ShellOpen receives the program and its
  // arguments separately.
  std::string commandLine = program;
  for (const std::string& argument : arguments) commandLine += " " + argument;
  host::trace::Write("exec", "open " + commandLine);
  ShellOpen(program, CurrentFolder(), arguments, ShowMode::Normal);
  WaitWhileBusy();
}

std::string SoundFolder() {
  return Front().soundFolder;
}
std::string LettersFolder() {
  return Front().lettersFolder;
}
bool EchoTypedCharacters() {
  return Front().echoTyped;
}
void SetEchoTypedCharacters(bool on) {
  Front().echoTyped = on;
}
bool ClearOnFirstKey() {
  return Front().clearOnFirstKey;
}
int SpeechSpeed() {
  return Front().speed;
}

SpeechState& State() {
  return state;
}

void SpeechClose() {
  // Closes the adapters and the WAV device, but keeps the state.
  SapiReset();
  WavCloseDevice();
}

void SpeechReset() {
  SapiReset();
  WavCloseDevice();
  state = SpeechState{};
  // Rebuilt after the reset because Click plays Front().click.
  Front().click = MakeClick();
}

}  // namespace speech
