// Choosing the wave output from ORVALO_AUDIO.
#include <string>

#include "host/audio/wave_out.h"
#include "host/system/backend_choice.h"

namespace host::audio {

std::unique_ptr<WaveOut> CreateWaveOut() {
  std::string list = host::system::RequestedBackends("ORVALO_AUDIO");
  if (list.empty()) list = "sdl";
  auto choice = host::system::ChooseBackend<WaveOut>(
      list, [](std::string_view name) -> std::unique_ptr<WaveOut> {
        if (name == "sdl") return CreateSdlWaveOut();
        if (name == "capture") return CreateCaptureWaveOut();
        if (name == "null") return CreateNullWaveOut();
        return nullptr;
      });
  if (choice.backend) {
    if (!choice.failed.empty())
      ReportFallbackOnce("audio: " + choice.failed + " not available, using " +
                         choice.backend->Name() + "\n");
    return std::move(choice.backend);
  }
  ReportFallbackOnce("audio: " + choice.failed + " not available, using null\n");
  return CreateNullWaveOut();
}

}  // namespace host::audio
