// Fuzz target: arbitrary bytes as MCI command strings, cut by the parser and run
// against one open device (a short WAV file) of the real media player.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "base/wav_header.h"
#include "fuzz_support.h"
#include "host/media/mci.h"
#include "speech/wav_player.h"

namespace {

// A 50 ms WAV file of silence, made once.
std::string WriteWav() {
  std::random_device random;
  std::string path = (std::filesystem::temp_directory_path() /
                      ("orvalo-mci-fuzz-" + std::to_string(random()) + ".wav"))
                         .string();
  std::vector<uint8_t> image = base::WavMakeHeader(551, 11025, 1, 8);
  image.resize(image.size() + 551, 128);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string open = [] {
    fuzz_support::PrepareHeadless();
    return "open \"waveaudio!" + WriteWav() + "\" alias a";
  }();
  std::string_view command(reinterpret_cast<const char*>(data), size);
  // Network addresses would reach beyond this machine.
  if (command.find("://") != std::string_view::npos) return 0;

  host::media::MciWords words;
  host::media::ParseMciCommand(command, words);

  // "play ... wait" plays on until the end: at the slowest speed that takes seconds.
  if (host::media::MciUpper(command).find("WAIT") != std::string::npos) return 0;

  std::string reply;
  if (host::media::MciOpenDevices() == 0) host::media::MciSendString(open, reply);
  host::media::MciSendString("set a speed 1000", reply);
  host::media::MciError error = host::media::MciSendString(command, reply);
  if (error != host::media::MciError::None && !reply.empty()) std::abort();
  if (reply.size() >= host::media::kMciReplyBytes) std::abort();
  // Devices that the input opened go, so that each input starts from the same state.
  while (host::media::MciOpenDevices() > 1) host::media::MciSendString("close all", reply);
  host::media::MciPump();
  return 0;
}
