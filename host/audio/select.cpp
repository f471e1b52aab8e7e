// Choosing the wave output from ORVALO_AUDIO.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio/wave_out.h"

namespace host::audio {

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
    if (name == "capture") out = CreateCaptureWaveOut();
    else if (name == "null") out = CreateNullWaveOut();
    if (out) {
      if (!failed.empty())
        std::fprintf(stderr, "audio: %s not available, using %s\n", failed.c_str(), out->Name());
      return out;
    }
    failed += failed.empty() ? name : ", " + name;
  }
  std::fprintf(stderr, "audio: %s not available, using null\n", failed.c_str());
  return CreateNullWaveOut();
}

}  // namespace host::audio
