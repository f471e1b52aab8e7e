// Fuzz target: arbitrary bytes as a WAV file (WavPlayFile) and as an in-memory image
// (WavPlayImage), with the fast-speech settings off and on, into the null device.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fuzz_support.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace {

std::string TempFile() {
  std::random_device random;
  return (std::filesystem::temp_directory_path() /
          ("orvalo-wav-fuzz-" + std::to_string(random()) + ".wav"))
      .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    fuzz_support::PrepareHeadless();
    return TempFile();
  }();
  if (size > 65536) return 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  screen::ScreenRun([&] {
    for (bool fast : {false, true}) {
      speech::WavSetFastSpeech(fast ? speech::FastRate::OneAndAHalf : speech::FastRate::Off,
                               fast ? speech::FastCutting::On : speech::FastCutting::Off);
      speech::WavPlayFile(path);
      speech::WavPlayImage(data, size);
      while (speech::WavBusy()) screen::PauseMs(1);
    }
  });
  speech::SpeechReset();
  std::error_code error;
  std::filesystem::remove(path, error);
  return 0;
}
