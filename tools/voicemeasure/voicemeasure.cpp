// voicemeasure: measures the built-in voice's sound beside the reference synthesizer's.
//   voicemeasure DIFONES LETRAS ORVALO_INI SENTENCES [WORDLIST]
//   voicemeasure DIFONES LETRAS ORVALO_INI SENTENCES --write N OURS.wav REFERENCE.wav
//     writes sentence N (from 1) said both ways, 16-bit 11025 Hz, instead of measuring
// Each sentence (UTF-8, one per line, only letters and spaces) is said by our engine as
// one phrase, as the speech front end says a run of words, with the speed settings of
// ORVALO_INI's
// [SINTETIZADOR] section, and by the reference synthesizer at its default rate, brought
// to our 11025 Hz. Per sentence: peak and RMS (dBFS), length and words per minute, the
// share of 10 ms frames below -40 dBFS between the first and the last sound. Over the
// sentences and 1,000 words spread evenly over WORDLIST (default the Brazilian word
// list): the sample step at every join of two units (in 128ths of full scale) and the
// step of the fundamental across every join with voiced sound on both sides.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "base/wav_header.h"
#include "engines/diphone/diphone.h"
#include "host/profile/ini.h"
#include "speech/wav_player.h"
#include "tools/voicegen/audio.h"
#include "tools/voicegen/speaker.h"

namespace {

constexpr int kRate = 11025;
constexpr double kSoundLevel = 0.01;  // -40 dBFS: a frame quieter than this is quiet
constexpr std::size_t kFrame = kRate / 100;
constexpr std::size_t kPlayerPiece = 8192;  // the player cuts fast speech piece by piece

struct Sound {
  std::vector<float> samples;
  std::vector<std::size_t> joins;      // sample offsets where one unit follows another
  std::vector<std::string> joinNames;  // "$KA+$ZA" for each join
  std::string lastUnit;
};

struct Settings {
  int cut = 0, minKeep = 0, gap = 0;
  bool cutting = false;
};

double Db(double level) {
  return level > 1e-9 ? 20 * std::log10(level) : -200;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// A run of words through the engine, as the front end speaks it: one phrase, its words
// apart by the word gap.
void SayRun(const std::string& text, const Settings& settings, Sound& sound) {
  diphone::DiphoneCollector collector;
  diphone::DiphoneSetSink(&collector);
  diphone::DiphoneSpeakPhonetic(diphone::DiphoneTranscribe(base::Utf8ToCp1252(text)), false);
  diphone::DiphoneSetSink(nullptr);
  std::vector<std::uint8_t> bytes;
  for (const auto& image : collector.images)
    bytes.insert(bytes.end(), image.begin() + 44, image.end());
  if (settings.cutting) {
    std::vector<std::uint8_t> cut;
    for (std::size_t at = 0; at < bytes.size(); at += kPlayerPiece) {
      std::size_t n = std::min(kPlayerPiece, bytes.size() - at);
      std::vector<std::uint8_t> piece = speech::WavCutPiece(bytes.data() + at, n, 8, kRate);
      cut.insert(cut.end(), piece.begin(), piece.end());
    }
    bytes = std::move(cut);
  } else {
    // Joins between units that both sounded, with no pause between them.
    std::size_t at = sound.samples.size();
    bool soundBefore = !sound.samples.empty();
    for (const diphone::DiphoneUnit& unit : collector.units) {
      if (unit.bytes <= 0) continue;
      bool sounding = unit.result == diphone::DiphoneUnitResult::Found;
      if (sounding && soundBefore) {
        sound.joins.push_back(at);
        sound.joinNames.push_back(sound.lastUnit + "+" + unit.name);
      }
      soundBefore = sounding;
      sound.lastUnit = unit.name;
      at += static_cast<std::size_t>(unit.bytes);
    }
  }
  for (std::uint8_t b : bytes) sound.samples.push_back((float(b) - 128.0f) / 128.0f);
}

Sound Ours(const std::string& text, const Settings& settings) {
  Sound sound;
  SayRun(text, settings, sound);
  return sound;
}

Sound Reference(voicegen::Speaker& speaker, const std::string& text) {
  Sound sound;
  voicegen::Utterance said = speaker.SayText(text);
  sound.samples = voicegen::HalveRate(said.samples);
  return sound;
}

// First and last sample louder than the sound level.
std::pair<std::size_t, std::size_t> Span(const std::vector<float>& s) {
  std::size_t first = 0, last = 0;
  bool any = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) >= kSoundLevel) {
      if (!any) first = i;
      last = i + 1;
      any = true;
    }
  }
  return {first, last};
}

struct Figures {
  double peakDb = 0, rmsDb = 0, seconds = 0, quietShare = 0;
};

Figures Measure(const std::vector<float>& s) {
  Figures f;
  auto [first, last] = Span(s);
  double peak = 0, sum = 0;
  for (std::size_t i = first; i < last; ++i) {
    peak = std::max(peak, double(std::fabs(s[i])));
    sum += double(s[i]) * s[i];
  }
  f.peakDb = Db(peak);
  f.rmsDb = Db(last > first ? std::sqrt(sum / double(last - first)) : 0);
  f.seconds = double(last - first) / kRate;
  std::size_t frames = 0, quiet = 0;
  for (std::size_t at = first; at + kFrame <= last; at += kFrame) {
    ++frames;
    if (voicegen::Rms(s, at, at + kFrame) < kSoundLevel) ++quiet;
  }
  f.quietShare = frames ? double(quiet) / double(frames) : 0;
  return f;
}

// The fundamental of samples [begin, end) by normalised autocorrelation between 70 and
// 400 Hz; nothing when the stretch is quiet or not periodic enough to be voiced.
std::optional<double> Fundamental(const std::vector<float>& s, std::size_t begin, std::size_t end) {
  const int minLag = kRate / 400, maxLag = kRate / 70;
  if (end > s.size() || end < begin + 2 * maxLag) return std::nullopt;
  if (voicegen::Rms(s, begin, end) < 0.03) return std::nullopt;
  double best = 0;
  int bestLag = 0;
  std::vector<double> score(maxLag + 2, 0);
  for (int lag = minLag; lag <= maxLag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = begin; i + lag < end; ++i) {
      xy += double(s[i]) * s[i + lag];
      xx += double(s[i]) * s[i];
      yy += double(s[i + lag]) * s[i + lag];
    }
    score[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }
  for (int lag = minLag + 1; lag <= maxLag; ++lag) {
    // The first strong peak, so that a double period does not win over the period.
    if (score[lag] > 0.75 && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1]) {
      best = score[lag];
      bestLag = lag;
      break;
    }
  }
  if (bestLag == 0) return std::nullopt;
  (void)best;
  // A parabola through the peak and its neighbours places the period between samples.
  double a = score[bestLag - 1], b = score[bestLag], c = score[bestLag + 1];
  double denominator = a - 2 * b + c;
  double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
  return kRate / (bestLag + shift);
}

struct JoinFigures {
  std::vector<double> steps;  // in 128ths of full scale
  std::vector<std::pair<double, std::string>> worst;
  std::vector<double> pitchSteps;  // relative
  double pitchSum = 0;
  int pitchCount = 0;
};

void MeasureJoins(const Sound& sound, JoinFigures& joins) {
  constexpr std::size_t kWindow = 360;  // about 33 ms each side
  for (std::size_t n = 0; n < sound.joins.size(); ++n) {
    const std::size_t at = sound.joins[n];
    if (at == 0 || at >= sound.samples.size()) continue;
    joins.steps.push_back(std::fabs(sound.samples[at] - sound.samples[at - 1]) * 128.0);
    joins.worst.push_back({joins.steps.back(), sound.joinNames[n]});
    if (at < kWindow) continue;
    auto before = Fundamental(sound.samples, at - kWindow, at);
    auto after = Fundamental(sound.samples, at, at + kWindow);
    if (before && after) {
      joins.pitchSteps.push_back(std::fabs(*before - *after) / std::min(*before, *after));
    }
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes =
      base::WavMakeHeader(static_cast<std::uint32_t>(2 * samples.size()), kRate, 1, 16);
  for (float v : samples) {
    long value = std::lround(std::clamp(double(v), -1.0, 1.0) * 32767.0);
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

Settings ReadSettings(const std::string& ini, int speed) {
  auto number = [&](const char* key) {
    auto value = host::profile::ReadString(ini, "SINTETIZADOR", key + std::to_string(speed));
    return value ? std::atoi(value->c_str()) : 0;
  };
  Settings settings;
  settings.cut = number("CORTEFON");
  settings.minKeep = number("SOBRAFON");
  settings.gap = number("INTERPAL");
  auto cutting =
      host::profile::ReadString(ini, "SINTETIZADOR", "CORTAFALA" + std::to_string(speed));
  settings.cutting =
      cutting && !cutting->empty() && (cutting->at(0) == 'S' || cutting->at(0) == 's');
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: voicemeasure DIFONES LETRAS ORVALO_INI SENTENCES [WORDLIST]\n");
    return 2;
  }
  const std::string ini = argv[3];
  std::vector<std::string> sentences = ReadLines(argv[4]);
  const bool write = argc == 9 && std::string(argv[5]) == "--write";
  std::vector<std::string> list =
      ReadLines(argc > 5 && !write ? argv[5] : "/usr/share/dict/brazilian");
  if (sentences.empty() || list.empty()) {
    std::fprintf(stderr, "voicemeasure: no sentences or no words\n");
    return 1;
  }
  if (diphone::DiphoneOpen(argv[2], argv[1]) != diphone::kOpenReady) {
    std::fprintf(stderr, "voicemeasure: the voice did not open\n");
    return 1;
  }
  voicegen::Speaker reference;
  if (!reference.ok()) {
    std::fprintf(stderr, "voicemeasure: the reference synthesizer did not start\n");
    return 1;
  }
  reference.SetPitch(voicegen::Pitch::Natural);

  Settings three = ReadSettings(ini, 3);
  diphone::DiphoneSetCuts(three.cut, three.minKeep, three.gap);
  if (write) {
    const std::size_t n = static_cast<std::size_t>(std::atoi(argv[6]));
    if (n < 1 || n > sentences.size()) {
      std::fprintf(stderr, "voicemeasure: no sentence %s\n", argv[6]);
      return 1;
    }
    bool ok = WriteWav(argv[7], Ours(sentences[n - 1], three).samples) &&
              WriteWav(argv[8], Reference(reference, sentences[n - 1]).samples);
    diphone::DiphoneClose();
    return ok ? 0 : 1;
  }
  JoinFigures sentenceJoins;
  double oursSeconds = 0, theirsSeconds = 0, oursQuiet = 0, theirsQuiet = 0;
  double worstPeak = -200, rmsGapMax = 0;
  std::vector<double> referenceSeconds;
  std::printf("sentence | ours: peak rms (dBFS) s wpm quiet | reference: peak rms s wpm quiet\n");
  for (std::size_t n = 0; n < sentences.size(); ++n) {
    const std::string& text = sentences[n];
    double words = double(Words(text).size());
    Sound ours = Ours(text, three);
    Sound theirs = Reference(reference, text);
    Figures a = Measure(ours.samples), b = Measure(theirs.samples);
    MeasureJoins(ours, sentenceJoins);
    std::printf("%2zu | %6.1f %6.1f %5.2f %4.0f %5.3f | %6.1f %6.1f %5.2f %4.0f %5.3f\n", n + 1,
                a.peakDb, a.rmsDb, a.seconds, 60 * words / a.seconds, a.quietShare, b.peakDb,
                b.rmsDb, b.seconds, 60 * words / b.seconds, b.quietShare);
    oursSeconds += a.seconds;
    theirsSeconds += b.seconds;
    oursQuiet += a.quietShare;
    theirsQuiet += b.quietShare;
    worstPeak = std::max(worstPeak, a.peakDb);
    rmsGapMax = std::max(rmsGapMax, std::fabs(a.rmsDb - b.rmsDb));
    referenceSeconds.push_back(b.seconds);
  }
  std::printf("highest peak: %.1f dBFS (goal <= -3.0)\n", worstPeak);
  std::printf("largest RMS difference from the reference: %.1f dB (goal <= 2.0)\n", rmsGapMax);
  std::printf("pace at speed 3: %.3f of the reference's (goal >= 0.9)\n",
              theirsSeconds / oursSeconds);
  std::printf("quiet share: %.3f of the reference's (goal <= 1.1)\n", oursQuiet / theirsQuiet);

  std::printf("speed | seconds of the ten sentences | pace against the reference\n");
  for (int speed = 1; speed <= 5; ++speed) {
    Settings settings = ReadSettings(ini, speed);
    diphone::DiphoneSetCuts(settings.cut, settings.minKeep, settings.gap);
    double seconds = 0;
    for (const std::string& text : sentences)
      seconds += Measure(Ours(text, settings).samples).seconds;
    std::printf("%d | %6.2f | %.3f\n", speed, seconds, theirsSeconds / seconds);
  }

  diphone::DiphoneSetCuts(three.cut, three.minKeep, three.gap);
  JoinFigures wordJoins;
  const std::size_t kWords = 1000;
  const std::size_t stride = std::max<std::size_t>(1, list.size() / kWords);
  for (std::size_t i = 0, taken = 0; i < list.size() && taken < kWords; i += stride, ++taken) {
    MeasureJoins(Ours(list[i], three), wordJoins);
  }
  auto report = [](const char* what, JoinFigures& joins) {
    double largest = 0;
    std::size_t over = 0;
    for (double step : joins.steps) {
      largest = std::max(largest, step);
      if (step >= 16) ++over;
    }
    std::printf("%s: %zu joins, largest step %.1f/128, median %.1f/128, %zu at 16/128 or more\n",
                what, joins.steps.size(), largest, Median(joins.steps), over);
    std::printf("%s: %zu voiced joins, median pitch step %.2f%% (goal < 3%%)\n", what,
                joins.pitchSteps.size(), 100 * Median(joins.pitchSteps));
    std::vector<std::pair<double, std::string>> worst = joins.worst;
    std::sort(worst.rbegin(), worst.rend());
    std::printf("%s: largest steps:", what);
    for (std::size_t i = 0; i < worst.size() && i < 8; ++i)
      std::printf(" %s %.0f", worst[i].second.c_str(), worst[i].first);
    std::printf("\n");
  };
  report("sentences", sentenceJoins);
  report("1000 words", wordJoins);
  diphone::DiphoneClose();
  return 0;
}
