// The Marela engine measured with the real mbrola program and br4 voice:
//   marela_bench latency [RUNS]   time from MarelaSpeak of the player's entry prompt to its
//                                 first sample reaching the wave output, and to the moment
//                                 its first sample above -40 dBFS sounds (goal: 60 ms)
//   marela_bench speed            how much faster than real time a 30-second text is made
//   marela_bench words [LIST]     bridges inserted for missing diphones per 1000 phonemes
//                                 over a word list (default Debian's Brazilian list), and
//                                 the diphones mbrola still reports unknown
//   marela_bench wav FILE TEXT    the sound of a text (UTF-8) as a WAV file, and its lines
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "base/wav_header.h"
#include "engines/marela/marela.h"
#include "host/audio/wave_out.h"
#include "host/mbrola/mbrola.h"
#include "screen/screen.h"
#include "speech/marela_driver.h"
#include "speech/wav_player.h"
#include "timing_wave_out.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

using bench::TimingWaveOut;

TimingWaveOut* timing = nullptr;

bool Open() {
  setenv("ORVALO_DISPLAY", "headless", 0);
  setenv("ORVALO_AUDIO", "capture", 0);
  auto out = std::make_unique<TimingWaveOut>(host::audio::CreateCaptureWaveOut());
  timing = out.get();
  speech::WavUseWaveOut(std::move(out));
  // Marela's speed in the installed configuration ([MARELATTS] VELOCIDADE).
  if (!speech::MarelaDriverOpen(0, 5, 0)) {
    std::fprintf(stderr, "Marela did not open (mbrola, the br4 voice or the language files)\n");
    return false;
  }
  return true;
}

int Latency(int runs) {
  if (!Open()) return 1;
  const std::string prompt = "Informe nome do arquivo, pasta ou url a tocar:";
  std::vector<double> first, audible, total;
  for (int run = 0; run < runs; ++run) {
    timing->Restart();
    Clock::time_point start = Clock::now();
    marela::MarelaSpeak(prompt);
    Clock::time_point end = Clock::now();
    while (speech::WavBusy()) {
    }
    if (timing->first) first.push_back(Ms(start, *timing->first));
    if (timing->audible) audible.push_back(Ms(start, *timing->audible));
    total.push_back(Ms(start, end));
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto max = [](const std::vector<double>& v) {
    return v.empty() ? -1.0 : *std::max_element(v.begin(), v.end());
  };
  std::printf(
      "entry prompt, %d runs: first sample median %.2f ms (max %.2f), first audible "
      "sample sounds at median %.2f ms (max %.2f; goal <= 60), MarelaSpeak returns after %.2f "
      "ms\n",
      runs, median(first), max(first), median(audible), max(audible), median(total));
  marela::MarelaClose();
  return 0;
}

int Speed() {
  if (!Open()) return 1;
  std::string text =
      "O reprodutor toca arquivos de som e de v\xED"
      "deo, pastas inteiras, listas de "
      "reprodu\xE7\xE3o e endere\xE7"
      "os da internet. Cada tecla tem uma fun\xE7\xE3o: a barra "
      "de espa\xE7"
      "o pausa e continua, as setas avan\xE7"
      "am e recuam, e os n\xFAmeros guardam "
      "as faixas favoritas. Tudo o que aparece na tela tamb\xE9m \xE9 falado, para que "
      "pessoas cegas ou com baixa vis\xE3o usem o programa sem ajuda. ";
  std::string thirty;
  for (int i = 0; i < 2; ++i) thirty += text;
  timing->bytes = 0;
  Clock::time_point start = Clock::now();
  marela::MarelaSpeak(thirty);
  double ms = Ms(start, Clock::now());
  while (speech::WavBusy()) {
  }
  double seconds = static_cast<double>(timing->bytes) / 32000.0;
  std::printf("%.1f s of speech made in %.1f ms: %.0f times faster than real time\n", seconds, ms,
              seconds * 1000.0 / ms);
  marela::MarelaClose();
  return 0;
}

int Words(const char* listPath) {
  if (!Open()) return 1;
  std::ifstream list(listPath);
  if (!list) {
    std::fprintf(stderr, "cannot read %s\n", listPath);
    return 1;
  }
  std::string line;
  int64_t words = 0, phonemes = 0;
  std::string input;
  marela::MarelaTakeInsertions();
  while (std::getline(list, line)) {
    std::string word = base::Utf8ToCp1252(line);
    if (word.empty()) continue;
    ++words;
    for (const std::string& l : marela::MarelaLines(word)) {
      if (l.empty() || l[0] == ';') continue;
      ++phonemes;
      input += l + "\n";
    }
    input += "#\n";
  }
  int64_t insertions = marela::MarelaTakeInsertions();
  phonemes -= insertions;  // the bridges are counted apart
  std::printf("%lld words, %lld phonemes, %lld bridges inserted: %.2f per 1000 phonemes\n",
              static_cast<long long>(words), static_cast<long long>(phonemes),
              static_cast<long long>(insertions),
              phonemes > 0
                  ? 1000.0 * static_cast<double>(insertions) / static_cast<double>(phonemes)
                  : 0.0);
  // Everything through mbrola once: any diphone it still lacks shows as a warning.
  host::mbrola::reset_MBR();
  int16_t samples[65536];
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    host::mbrola::write_MBR(std::string_view(input).substr(at, end - at));
    at = end + 1;
    while (host::mbrola::read_MBR(samples, 65536) > 0) {
    }
  }
  host::mbrola::flush_MBR();
  while (host::mbrola::read_MBR(samples, 65536) > 0) {
  }
  std::vector<std::string> warnings = host::mbrola::TakeWarnings();
  std::printf("mbrola reported %zu unknown diphones\n", warnings.size());
  for (size_t i = 0; i < warnings.size() && i < 10; ++i) std::printf("  %s\n", warnings[i].c_str());
  marela::MarelaClose();
  return 0;
}

// Writes the sound of a text as a 16-bit WAV file at the voice's rate, and prints the
// MBROLA lines it was made from.
std::vector<uint8_t> collected;
void Collect(const uint8_t* image, size_t size) {
  if (size > 44) collected.insert(collected.end(), image + 44, image + size);
}

int Wav(const char* path, const std::string& text) {
  if (!Open()) return 1;
  for (const std::string& line : marela::MarelaLines(text))
    std::printf("%s\n", base::Cp1252ToUtf8(line).c_str());
  marela::MarelaSink sink;
  sink.playImage = Collect;
  marela::MarelaSetSink(sink);
  marela::MarelaSpeak(text);
  marela::MarelaClose();
  std::vector<uint8_t> header =
      base::WavMakeHeader(static_cast<uint32_t>(collected.size()), 16000, 1, 16);
  header[32] = 2;  // a whole frame is two bytes
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(collected.data()),
            static_cast<std::streamsize>(collected.size()));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "latency";
  if (mode == "latency") return Latency(argc > 2 ? std::atoi(argv[2]) : 20);
  if (mode == "speed") return Speed();
  if (mode == "wav" && argc > 3) return Wav(argv[2], base::Utf8ToCp1252(argv[3]));
  if (mode == "words") return Words(argc > 2 ? argv[2] : "/usr/share/dict/brazilian");
  std::fprintf(stderr, "usage: marela_bench latency [RUNS] | speed | words [LIST]\n");
  return 2;
}
