// The system voices measured through the SAPI 5 adapter into the capture device: for the
// first voice of each engine (espeak-ng, and RHVoice when installed), the time from Speak
// to the first sample reaching the wave output (goal: under 50 ms), and how much faster
// than real time the whole text is made.
//   voices_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "host/audio/wave_out.h"
#include "host/voices/voices.h"
#include "screen/screen.h"
#include "speech/sapi.h"
#include "speech/wav_player.h"
#include "timing_wave_out.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

using bench::TimingWaveOut;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  setenv("ORVALO_DISPLAY", "headless", 0);
  setenv("ORVALO_AUDIO", "capture", 0);
  const std::string prompt = "Informe nome do arquivo, pasta ou url a tocar:";

  std::vector<host::voices::VoiceInfo> voices = host::voices::ListVoices();
  bool measured = false;
  for (host::voices::Engine engine :
       {host::voices::Engine::EspeakNg, host::voices::Engine::RhVoice}) {
    auto found = std::find_if(voices.begin(), voices.end(),
                              [engine](const auto& v) { return v.engine == engine; });
    const char* engineName = engine == host::voices::Engine::EspeakNg ? "espeak-ng" : "RHVoice";
    if (found == voices.end()) {
      std::printf("%s: no voice installed\n", engineName);
      continue;
    }
    auto number = static_cast<int32_t>(found - voices.begin()) + 1;
    auto out = std::make_unique<TimingWaveOut>(host::audio::CreateCaptureWaveOut());
    TimingWaveOut* timing = out.get();
    speech::WavUseWaveOut(std::move(out));
    Clock::time_point openStart = Clock::now();
    if (!speech::Sapi5Open(number, 0, 0)) {
      std::printf("%s: voice %d (%s) did not open\n", engineName, number,
                  base::Cp1252ToUtf8(found->name).c_str());
      continue;
    }
    double openMs = Ms(openStart, Clock::now());
    std::vector<double> first, speak, speed;
    for (int run = 0; run < runs; ++run) {
      timing->first.reset();
      timing->bytes = 0;
      Clock::time_point start = Clock::now();
      speech::Sapi5Speak(prompt);
      speak.push_back(Ms(start, Clock::now()));
      // The program's waits dispatch messages; this is the same loop without a window.
      while (speech::Sapi5Busy()) screen::PumpAllMessages();
      Clock::time_point end = Clock::now();
      if (timing->first) first.push_back(Ms(start, *timing->first));
      double made = Ms(start, end) / 1000;
      if (made > 0) speed.push_back(timing->Seconds() / made);
    }
    std::printf(
        "%s, voice %d (%s): open %.1f ms; entry prompt, %d runs: Speak returns after "
        "%.3f ms, first sample median %.2f ms (max %.2f), made %.0fx faster than real time "
        "(goal: first sample under 50 ms)\n",
        engineName, number, base::Cp1252ToUtf8(found->name).c_str(), openMs, runs, Median(speak),
        Median(first), first.empty() ? -1.0 : *std::max_element(first.begin(), first.end()),
        Median(speed));
    speech::Sapi5Close();
    measured = true;
  }
  return measured ? 0 : 1;
}
