// Latency of the WAV player inside the program: from a call of WavPlayFile on a short
// recording to its first sample reaching the wave-output backend, and from a key to the
// reset that silences a long sound.  Runs on the capture device, on SDL's dummy driver,
// and on the real default device when there is one.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// A backend wrapped to note when the player reaches it, and to deliver a key the way the
// window would: into the key queue, during a message pump.
class TimingWaveOut final : public host::audio::WaveOut {
 public:
  explicit TimingWaveOut(std::unique_ptr<host::audio::WaveOut> inner) : inner_(std::move(inner)) {}

  const char* Name() const override { return inner_->Name(); }
  std::vector<std::string> Devices() override { return inner_->Devices(); }
  bool Open(int device, const host::audio::PcmFormat& format) override {
    return inner_->Open(device, format);
  }
  host::audio::WaveError OpenError() const override { return inner_->OpenError(); }
  void Close() override { inner_->Close(); }
  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    ++writes;
    if (!firstWrite) firstWrite = Clock::now();
    if (keyAtWrite == writes) PushKey();
    return inner_->Write(data, size, tag);
  }
  void Reset() override {
    if (!reset) reset = Clock::now();
    inner_->Reset();
  }
  std::vector<uint64_t> TakeCompleted() override {
    if (keyDue && !keyPushed && Clock::now() >= *keyDue) PushKey();
    return inner_->TakeCompleted();
  }
  host::audio::WaveError TakeFault() override { return inner_->TakeFault(); }

  void Arm() {
    writes = 0;
    keyAtWrite = -1;
    keyDue.reset();
    keyPushed.reset();
    firstWrite.reset();
    reset.reset();
  }

  int writes = 0;
  int keyAtWrite = -1;
  std::optional<Clock::time_point> keyDue;
  std::optional<Clock::time_point> keyPushed;
  std::optional<Clock::time_point> firstWrite;
  std::optional<Clock::time_point> reset;

 private:
  void PushKey() {
    screen::KeyQueuePush('x');
    keyPushed = Clock::now();
  }

  std::unique_ptr<host::audio::WaveOut> inner_;
};

std::string WriteWav(const std::filesystem::path& path, uint32_t dataBytes) {
  std::vector<uint8_t> file = base::WavMakeHeader(dataBytes, 11025, 1, 8);
  for (uint32_t i = 0; i < dataBytes; ++i)
    file.push_back(static_cast<uint8_t>(128 + ((i / 12) % 2 == 0 ? 40 : -40)));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path.string();
}

struct Figures {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  std::string Text() {
    if (values.empty()) return "no samples";
    std::sort(values.begin(), values.end());
    char text[128];
    std::snprintf(text, sizeof text, "median %8.1f us, max %8.1f us (%zu runs)",
                  values[values.size() / 2], values.back(), values.size());
    return text;
  }
};

void DrainKeys() {
  while (screen::KeyAvailable()) screen::KeyRead();
}

void Measure(const char* label, std::unique_ptr<host::audio::WaveOut> backend,
             const std::string& shortFile, const std::string& longFile, int runs, bool realTime) {
  if (!backend) {
    std::printf("%-22s not available on this machine\n", label);
    return;
  }
  auto owned = std::make_unique<TimingWaveOut>(std::move(backend));
  TimingWaveOut* timing = owned.get();
  speech::WavUseWaveOut(std::move(owned));

  // The first play opens the device.
  timing->Arm();
  auto start = Clock::now();
  speech::WavPlayFile(shortFile);
  double cold = timing->firstWrite ? MicrosecondsBetween(start, *timing->firstWrite) : -1;

  Figures first;
  for (int i = 0; i < runs; ++i) {
    timing->Arm();
    start = Clock::now();
    speech::WavPlayFile(shortFile);
    if (timing->firstWrite) first.Add(MicrosecondsBetween(start, *timing->firstWrite));
  }

  // A key put in the queue while the player streams (between two buffers).
  Figures keyInQueue;
  for (int i = 0; i < runs; ++i) {
    timing->Arm();
    timing->keyAtWrite = 3;
    speech::WavPlayFile(longFile);
    // A device that had already played everything needs no reset: the sound has stopped
    // once the player returns.
    auto stopped = timing->reset.value_or(Clock::now());
    if (timing->keyPushed) keyInQueue.Add(MicrosecondsBetween(*timing->keyPushed, stopped));
    DrainKeys();
  }

  std::printf("%-22s first sample, device opening: %8.1f us\n", label, cold);
  std::printf("%-22s first sample, device open:    %s\n", label, first.Text().c_str());
  std::printf("%-22s key in queue to silence:     %s\n", label, keyInQueue.Text().c_str());

  if (realTime) {
    // A key due at a moment of its own while the ring is full and the player waits: the
    // time until the program takes it includes the step of that wait.
    Figures keyDue;
    for (int i = 0; i < std::max(3, runs / 5); ++i) {
      timing->Arm();
      timing->keyDue = Clock::now() + std::chrono::milliseconds(300 + 7 * i);
      auto due = *timing->keyDue;
      speech::WavPlayFile(longFile);
      if (timing->reset) keyDue.Add(MicrosecondsBetween(due, *timing->reset));
      DrainKeys();
    }
    std::printf("%-22s key due to silence (waiting): %s\n", label, keyDue.Text().c_str());
  }
  speech::SpeechReset();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  setenv("ORVALO_DISPLAY", "headless", 1);
  unsetenv("ORVALO_KEYS");
  unsetenv("ORVALO_CLOCK");
  unsetenv("ORVALO_TRACE");
  unsetenv("ORVALO_AUDIO_CAPTURE");
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvalo-wav-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // A recorded letter (50 ms) and a long sound (30 s), 8-bit mono 11025 Hz.
  std::string shortFile = WriteWav(folder / "letra.wav", 551);
  std::string longFile = WriteWav(folder / "longo.wav", 30 * 11025);

  std::printf("WAV player latency inside the program (goal: under 2000 us)\n");
  Measure("capture", host::audio::CreateCaptureWaveOut(), shortFile, longFile, runs, false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Measure("sdl (dummy driver)", host::audio::CreateSdlWaveOut(), shortFile, longFile, runs, true);
  unsetenv("SDL_AUDIODRIVER");
  Measure("sdl (default device)", host::audio::CreateSdlWaveOut(), shortFile, longFile, runs, true);

  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return 0;
}
