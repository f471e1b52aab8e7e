// Small media files made by the tests with sox and ffmpeg, and a reader of the WAV files
// the media devices capture.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/little_endian.h"

namespace media_test {

// Runs a tool on paths the test made itself; true when it succeeded.
inline bool Make(const std::string& commandLine) {
  return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

// A sine tone of hz, seconds long, as a 16-bit WAV file (channels 1 or 2).
inline bool MakeWav(const std::string& path, int seconds, int hz, int channels = 1) {
  return Make("sox -n -r 22050 -b 16 -c " + std::to_string(channels) + " '" + path + "' synth " +
              std::to_string(seconds) + " sine " + std::to_string(hz) + " vol 0.5");
}

inline bool MakeMp3(const std::string& path, int seconds, int hz) {
  return Make(
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
      ":duration=" + std::to_string(seconds) + " -ac 1 -b:a 64k '" + path + "'");
}

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<std::vector<double>> samples;  // per channel, -1..1
  size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

// Reads a 16-bit PCM WAV file; empty channels when it is not one.
inline Pcm ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  Pcm pcm;
  auto u32 = [&](size_t at) { return base::ReadLe32(&bytes[at]); };
  if (bytes.size() < 12) return pcm;
  size_t at = 12;
  int bits = 0;
  while (at + 8 <= bytes.size()) {
    std::string id(bytes.begin() + static_cast<long>(at),
                   bytes.begin() + static_cast<long>(at) + 4);
    size_t size = u32(at + 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      pcm.channels = base::ReadLe16(&bytes[at + 10]);
      pcm.rate = static_cast<int>(u32(at + 12));
      bits = base::ReadLe16(&bytes[at + 22]);
    } else if (id == "data" && bits == 16 && pcm.channels > 0) {
      size_t end = std::min(bytes.size(), at + 8 + size);
      pcm.samples.assign(static_cast<size_t>(pcm.channels), {});
      for (size_t p = at + 8; p + 2 * pcm.channels <= end; p += 2 * pcm.channels)
        for (int c = 0; c < pcm.channels; ++c) {
          auto value = static_cast<int16_t>(base::ReadLe16(&bytes[p + 2 * c]));
          pcm.samples[static_cast<size_t>(c)].push_back(value / 32768.0);
        }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return pcm;
}

inline double Rms(const std::vector<double>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (double s : samples) sum += s * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The power of one frequency in the samples (Goertzel), per sample.
inline double PowerAt(const std::vector<double>& samples, int rate, double hz) {
  double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
  double previous = 0, before = 0;
  for (double s : samples) {
    double current = s + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  double power = previous * previous + before * before - coefficient * previous * before;
  return samples.empty() ? 0 : power / static_cast<double>(samples.size() * samples.size());
}

}  // namespace media_test
