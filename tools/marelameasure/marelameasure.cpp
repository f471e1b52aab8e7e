// marelameasure: Marela's pace and melody beside espeak-ng's MBROLA voice for Brazilian
// Portuguese, which drives the same br4 database.
//   marelameasure MARELA_DIR ORVALO_INI SENTENCES [SPEED]
// Each sentence (UTF-8, one per line; a final full stop is added when it has no final
// mark) is made into MBROLA lines by Marela, at the speed ORVALO_INI gives it ([SERVFALA]
// VELOCIDADE, else [MARELATTS] VELOCIDADE) or SPEED, and by `espeak-ng -v mb-br4 --pho`, and
// both are rendered through mbrola. Per sentence and for each: phonemes per second over
// the speech (from its first phoneme to its last, pauses inside included), the range of
// the pitch points in semitones, the final fall (the highest pitch point of the last
// 500 ms of speech down to the last one, in semitones) and the seconds of sound above
// -40 dBFS in the rendering.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1252.h"
#include "engines/marela/marela.h"
#include "host/clock/clock.h"
#include "host/mbrola/mbrola.h"
#include "host/process/child.h"
#include "host/profile/ini.h"

namespace {

constexpr double kFinalWindowMs = 500;
constexpr double kSoundLevel = 328;  // -40 dBFS of 16-bit full scale

struct Phone {
  std::string name;
  double ms = 0;
  std::vector<std::pair<double, double>> points;  // (percent, Hz)
};

std::vector<Phone> ParseLines(const std::vector<std::string>& lines) {
  std::vector<Phone> phones;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    std::istringstream fields(line);
    Phone phone;
    if (!(fields >> phone.name >> phone.ms)) continue;
    double percent = 0, hz = 0;
    while (fields >> percent >> hz) phone.points.push_back({percent, hz});
    phones.push_back(std::move(phone));
  }
  return phones;
}

struct Figures {
  double phonemesPerSecond = 0, range = 0, fall = 0, soundSeconds = 0;
};

double Semitones(double high, double low) {
  return high > 0 && low > 0 ? 12 * std::log2(high / low) : 0;
}

Figures Measure(const std::vector<Phone>& phones) {
  Figures f;
  size_t first = phones.size(), last = 0;
  for (size_t i = 0; i < phones.size(); ++i) {
    if (phones[i].name == "_") continue;
    first = std::min(first, i);
    last = i;
  }
  if (first == phones.size()) return f;
  double at = 0, spanStart = 0, spanEnd = 0;
  int count = 0;
  std::vector<std::pair<double, double>> contour;  // (ms, Hz)
  for (size_t i = 0; i < phones.size(); ++i) {
    if (i == first) spanStart = at;
    if (i >= first && i <= last) {
      if (phones[i].name != "_") ++count;
      for (auto [percent, hz] : phones[i].points)
        if (hz > 0) contour.push_back({at + percent * phones[i].ms / 100, hz});
    }
    at += phones[i].ms;
    if (i == last) spanEnd = at;
  }
  double span = (spanEnd - spanStart) / 1000;
  f.phonemesPerSecond = span > 0 ? count / span : 0;
  if (!contour.empty()) {
    double high = 0, low = 1e9;
    for (auto [ms, hz] : contour) high = std::max(high, hz), low = std::min(low, hz);
    f.range = Semitones(high, low);
    double end = contour.back().first, peak = 0;
    for (auto [ms, hz] : contour)
      if (ms >= end - kFinalWindowMs) peak = std::max(peak, hz);
    f.fall = Semitones(peak, contour.back().second);
  }
  return f;
}

// Seconds from the first to the last sample above -40 dBFS.
double SoundSeconds(const std::vector<int16_t>& samples, int rate) {
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kSoundLevel) continue;
    first = std::min(first, i);
    last = i;
  }
  return first < samples.size() ? double(last - first + 1) / rate : 0;
}

// The samples mbrola makes of some lines.
std::vector<int16_t> Render(const std::vector<std::string>& lines) {
  std::vector<int16_t> all, chunk(65536);
  host::mbrola::reset_MBR();
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    host::mbrola::write_MBR(line + "\r\n");
    for (int got; (got = host::mbrola::read_MBR(chunk.data(), 65536)) > 0;)
      all.insert(all.end(), chunk.begin(), chunk.begin() + got);
  }
  host::mbrola::flush_MBR();
  for (int got; (got = host::mbrola::read_MBR(chunk.data(), 65536)) > 0;)
    all.insert(all.end(), chunk.begin(), chunk.begin() + got);
  return all;
}

// The peer's MBROLA lines for a sentence (UTF-8): the sentence goes as one argument.
std::vector<std::string> PeerLines(const std::string& sentence) {
  std::string text;
  host::process::Child* child = nullptr;
  bool open = true;
  host::process::ChildOptions options;
  options.program = "espeak-ng";
  options.arguments = {"-v", "mb-br4", "-q", "--pho", sentence};
  options.output = {host::process::StreamMode::Pipe,
                    [&] { open = child->ReadAvailable(host::process::Stream::Output, text); }};
  std::unique_ptr<host::process::Child> started = host::process::Child::Start(options);
  if (!started) return {};
  child = started.get();
  // Everything it writes, until its output ends (at most ten seconds).
  uint64_t deadline = host::clock::SteadyMs() + 10000;
  while (open && child->Wait(deadline)) {
  }
  child->Terminate(1000);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    lines.push_back(line);
  }
  return lines;
}

std::string WithFinalMark(std::string sentence) {
  while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '\r'))
    sentence.pop_back();
  if (!sentence.empty() && std::string(".!?").find(sentence.back()) == std::string::npos)
    sentence += '.';
  return sentence;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: marelameasure MARELA_DIR ORVALO_INI SENTENCES [SPEED]\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/portug";
  int speed = 0;
  if (argc > 4) {
    speed = std::atoi(argv[4]);
  } else if (auto value = host::profile::ReadString(argv[2], "SERVFALA", "VELOCIDADE")) {
    speed = std::atoi(value->c_str());
  } else if (auto own = host::profile::ReadString(argv[2], "MARELATTS", "VELOCIDADE")) {
    speed = std::atoi(own->c_str());
  }
  std::vector<std::string> sentences;
  {
    std::ifstream in(argv[3]);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) sentences.push_back(WithFinalMark(line));
  }
  if (sentences.empty()) {
    std::fprintf(stderr, "marelameasure: no sentences in %s\n", argv[3]);
    return 1;
  }
  if (!marela::MarelaOpen("br4", dir + ".nrl", dir + ".exc", dir + ".dfn", dir + ".pro",
                          dir + ".abr")) {
    std::fprintf(stderr, "marelameasure: Marela did not open (mbrola, br4, %s.*)\n", dir.c_str());
    return 1;
  }
  // As the driver sets it for [SERVFALA] VELOCIDADE and TOM 0.
  marela::MarelaSetProsody(1.0, 0.8 - speed / 15.0);
  const int rate = marela::MarelaSampleRate() > 0 ? marela::MarelaSampleRate() : 16000;

  std::printf("speed %d\n", speed);
  std::printf(
      "sentence | Marela: phonemes/s range fall(st) sound(s) | peer: phonemes/s range fall(st) "
      "sound(s)\n");
  Figures ours{}, theirs{};
  for (size_t n = 0; n < sentences.size(); ++n) {
    std::vector<std::string> oursLines = marela::MarelaLines(base::Utf8ToCp1252(sentences[n]));
    std::vector<std::string> peerLines = PeerLines(sentences[n]);
    if (peerLines.empty()) {
      std::fprintf(stderr, "marelameasure: espeak-ng -v mb-br4 gave nothing (Debian: espeak-ng)\n");
      return 1;
    }
    Figures a = Measure(ParseLines(oursLines)), b = Measure(ParseLines(peerLines));
    a.soundSeconds = SoundSeconds(Render(oursLines), rate);
    b.soundSeconds = SoundSeconds(Render(peerLines), rate);
    std::printf("%2zu | %5.1f %5.1f %5.1f %5.2f | %5.1f %5.1f %5.1f %5.2f\n", n + 1,
                a.phonemesPerSecond, a.range, a.fall, a.soundSeconds, b.phonemesPerSecond, b.range,
                b.fall, b.soundSeconds);
    for (Figures* sum : {&ours, &theirs}) {
      const Figures& f = sum == &ours ? a : b;
      sum->phonemesPerSecond += f.phonemesPerSecond;
      sum->range += f.range;
      sum->fall += f.fall;
      sum->soundSeconds += f.soundSeconds;
    }
  }
  double count = static_cast<double>(sentences.size());
  std::printf("mean | %5.1f %5.1f %5.1f %5.2f | %5.1f %5.1f %5.1f %5.2f\n",
              ours.phonemesPerSecond / count, ours.range / count, ours.fall / count,
              ours.soundSeconds / count, theirs.phonemesPerSecond / count, theirs.range / count,
              theirs.fall / count, theirs.soundSeconds / count);
  std::printf(
      "pace: %.2f of the peer's (goal >= 0.9); range %.1f st (goal >= 7.5); final fall "
      "%.1f st (goal >= 4)\n",
      ours.phonemesPerSecond / theirs.phonemesPerSecond, ours.range / count, ours.fall / count);
  marela::MarelaClose();
  return 0;
}
