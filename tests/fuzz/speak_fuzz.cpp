// Fuzz target: arbitrary texts through the speech front end (Speak, or SpellText), which
// cuts them into number words, recorded characters, pauses and word runs for the voice,
// over a letters folder with every character's recording and a one-unit voice.
//
// Input: the first byte picks the set-up, the rest is the text.  Bits 0-2 give the speed
// (1 to 5; speed 4 cuts fast speech, speed 5 plays it faster), bit 3 spells instead of
// speaking, and bit 4 hides the letters folder while the text is spoken.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/wav_header.h"
#include "fuzz_support.h"
#include "interpreter/main/life_cycle.h"
#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "tests/support/diphone_files.h"

namespace {

namespace fs = std::filesystem;

// The configuration home: Orvalo/Orvalo.ini naming the letters folder (a recording of
// ten silent samples for every character code and the words numbers are made of) and a
// voice that reads "ka" as its one unit.
fs::path MakeHome() {
  fs::path home = fs::temp_directory_path() / ("orvalo-speak-fuzz-" + std::to_string(getpid()));
  fs::path letters = home / "letras", units = home / "difones";
  fs::create_directories(letters);
  fs::create_directories(units);
  fs::create_directories(home / "Orvalo");
  std::vector<uint8_t> header = base::WavMakeHeader(10, 11025, 1, 8);
  std::string recording(header.begin(), header.end());
  recording.append(10, '\x80');
  for (int c = 0; c < 256; ++c)
    testing_support::WriteBytes(letters / ("_" + std::to_string(c) + ".wav"), recording);
  for (const char* name :
       {"_zero",  "_MENOS", "_unknown", "_um",      "_dois",   "_tres",    "_quatro", "_cinco",
        "_seis",  "_sete",  "_oito",    "_nove",    "_dez",    "_doze",    "_vinte",  "_cem",
        "_cento", "_mil",   "_e",       "_oitenta", "_milhao", "_milhoes", "_bilhao", "_bilhoes"})
    testing_support::WriteBytes(letters / (std::string(name) + ".wav"), recording);
  testing_support::WriteBytes(units / "regras.rgr", "(K)=k|\n(A)=a|\n");
  testing_support::WriteBytes(units / "portug.exc", "");
  testing_support::WriteBytes(units / "DIFONES2.IND", testing_support::IndexRecord("$KA", 300, 0));
  testing_support::WriteBytes(units / "DIFONES2.DIF", std::string(300, '\x07'));
  testing_support::WriteBytes(
      home / "Orvalo" / "Orvalo.ini",
      "[TRADUTOR]\nDIRLETRAS=" + letters.string() + "\nDIRDIFONES=" + units.string() +
          "\n[SINTETIZADOR]\nPAUSAPONTO3=100\nCORTAFALA4=SIM\nRAPIDINHO5=SIM\n");
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The folder's name outlives every static destructor, so the exit handler may read it.
  static const fs::path* home = [] {
    fuzz_support::PrepareHeadless();
    auto* made = new fs::path(MakeHome());
    setenv("XDG_CONFIG_HOME", made->c_str(), 1);
    std::atexit([] {
      std::error_code error;
      fs::remove_all(*home, error);
    });
    return made;
  }();
  if (size < 1 || size > 4096) return 0;
  const uint8_t setup = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  interpreter::ResetModules();
  const bool hideLetters = (setup & 0x10) != 0;
  std::error_code error;
  // The voice not opening, or a wait ending the program, ends the run: neither is a fault.
  screen::ScreenRun([&] {
    speech::SpeechStart(1 + (setup & 7) % 5, "");
    if (hideLetters) fs::rename(*home / "letras", *home / "letras-off", error);
    if ((setup & 8) != 0)
      speech::SpellText(text);
    else
      speech::Speak(text);
  });
  if (hideLetters) fs::rename(*home / "letras-off", *home / "letras", error);
  return 0;
}
