// Choosing the wave output from ORVALO_AUDIO.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio/wave_out.h"

namespace host::audio {
namespace {

// Every user of wave output chooses its own device; the fallback is said only once.
struct SelectState {
  std::string lastWarning;
};

SelectState selectState;

void Warn(const std::string& message) {
  if (message == selectState.lastWarning) return;
  selectState.lastWarning = message;
  std::fputs(message.c_str(), stderr);
}

}  // namespace

std::unique_ptr<WaveOut> CreateWaveOut() {
  const char* requested = std::getenv("ORVALO_AUDIO");
  std::string list = requested != nullptr && *requested != '\0' ? requested : "sdl";
  std::string failed;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    std::unique_ptr<WaveOut> out;
    if (name == "sdl")
      out = CreateSdlWaveOut();
    else if (name == "capture")
      out = CreateCaptureWaveOut();
    else if (name == "null")
      out = CreateNullWaveOut();
    if (out) {
      if (!failed.empty()) Warn("audio: " + failed + " not available, using " + out->Name() + "\n");
      return out;
    }
    failed += failed.empty() ? name : ", " + name;
  }
  Warn("audio: " + failed + " not available, using null\n");
  return CreateNullWaveOut();
}

}  // namespace host::audio
