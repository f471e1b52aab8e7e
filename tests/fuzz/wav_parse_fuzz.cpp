// Fuzz target: arbitrary bytes as a WAV file (WavPlayFile) and as an in-memory image
// (WavPlayImage), with the fast-speech settings off and on, into the null device.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "screen/screen.h"
#include "speech/wav_player.h"

namespace {

struct Halted {};

[[noreturn]] void ThrowHalt() {
  throw Halted{};
}

std::string TempFile() {
  std::random_device random;
  return (std::filesystem::temp_directory_path() /
          ("orvalo-wav-fuzz-" + std::to_string(random()) + ".wav"))
      .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    setenv("ORVALO_DISPLAY", "headless", 1);
    setenv("ORVALO_AUDIO", "null", 1);
    setenv("ORVALO_CLOCK", "2024-03-01T10:00:00", 1);
    unsetenv("ORVALO_KEYS");
    unsetenv("ORVALO_TRACE");
    unsetenv("ORVALO_SCREEN");
    unsetenv("ORVALO_AUDIO_CAPTURE");
    screen::ScreenSetHaltHook(ThrowHalt);
    return TempFile();
  }();
  if (size > 65536) return 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    for (bool fast : {false, true}) {
      speech::WavSetFastSpeech(fast, fast);
      speech::WavPlayFile(path);
      speech::WavPlayImage(data, size);
      while (speech::WavBusy()) screen::PauseMs(1);
    }
  } catch (const Halted&) {
  }
  speech::WavReset();
  std::error_code error;
  std::filesystem::remove(path, error);
  return 0;
}
