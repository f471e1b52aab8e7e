// Cutting, levelling and laying out the units of the diphone database.
#include "tools/voicegen/database.h"

#include <algorithm>
#include <cmath>

namespace voicegen {

namespace {

bool EndsInConsonant(UnitKind kind) {
  return kind == UnitKind::Consonant || kind == UnitKind::Coda;
}

bool IsPause(const std::string& phoneme) {
  return !phoneme.empty() && phoneme[0] == '_';
}

// Longest vowel part kept, at the synthesizer's rate: a stressed vowel of ordinary speech.
// The synthesizer lengthens the last vowel of an utterance; units are said in the
// middle of words.
constexpr std::size_t kMaxVowel = 22050 * 95 / 1000;
constexpr std::size_t kMaxDiphthong = 22050 * 18 / 100;
// Longest onset kept: the synthesizer draws out nasals and laterals before a stressed
// vowel; their start is steady, so it is what goes.
constexpr std::size_t kMaxOnset = 22050 * 8 / 100;

// Bytes of silence after a consonant unit whose name has more than two characters: the
// engine cuts such units in unstressed syllables, and the cut should take silence.
constexpr std::size_t kConsonantPad = 300;

// Input samples kept on either side of a cut while the rate is halved, and how far (in
// output samples, about one pitch period of the flat voice) a cut may move to reach a
// rising zero crossing.
constexpr std::size_t kCutContext = 200;
constexpr std::size_t kZeroReach = 110;

// Edge fades, only where sound really starts or stops: 2 ms before a stop, an affricate
// or a lone consonant, 3 ms after a unit that ends in a consonant (a word's or a
// syllable's edge). Other edges are zero crossings inside steady sound and are not faded.
constexpr std::size_t kStartFade = 22;
constexpr std::size_t kEndFade = 33;

bool StartsWithClosure(const Unit& unit) {
  if (unit.kind == UnitKind::Consonant) return true;
  const char first = unit.phonemes.empty() ? 0 : unit.phonemes[0];
  return first == 'p' || first == 'b' || first == 't' || first == 'd' || first == 'k' ||
         first == 'g';
}

}  // namespace

Samples CutUnit(Speaker& speaker, const Unit& unit) {
  // Consonants are said before a neutral vowel so that codas and the first members of
  // clusters get their full shape; the vowel is cut away.
  const bool consonant = unit.kind == UnitKind::Consonant || unit.kind == UnitKind::Coda;
  Utterance said = speaker.SayPhonemes(unit.carrierBefore + unit.phonemes + (consonant ? "@" : ""));
  std::vector<PhonemeMark> marks;
  for (const PhonemeMark& mark : said.phonemes) {
    if (!marks.empty() || !IsPause(mark.name)) marks.push_back(mark);
  }
  std::size_t skip = unit.carrierBefore.empty() ? 0 : 1;
  if (marks.size() <= skip) return {};
  std::size_t first = skip;
  std::size_t end = said.samples.size();
  std::size_t lastSound = first;
  for (std::size_t i = first; i < marks.size(); ++i) {
    if (IsPause(marks[i].name) || (consonant && i > first && marks[i].name == "@")) {
      end = std::min(end, marks[i].sample);
      break;
    }
    lastSound = i;
  }
  std::size_t begin = marks[first].sample;
  if (unit.kind == UnitKind::Syllable || unit.kind == UnitKind::Diphthong) {
    std::size_t vowelStart = marks[lastSound].sample;
    // A diphthong said by the synthesizer as vowel + glide has its vowel one mark earlier.
    if (unit.kind == UnitKind::Diphthong && lastSound > first) vowelStart = marks[first].sample;
    std::size_t cap = unit.kind == UnitKind::Diphthong ? kMaxDiphthong : kMaxVowel;
    if (end > vowelStart + cap) end = vowelStart + cap;
    if (unit.kind == UnitKind::Syllable && vowelStart > begin + kMaxOnset) {
      begin = vowelStart - kMaxOnset;
    }
  }
  if (begin >= end || end > said.samples.size()) return {};
  // The rate is halved with some sound on either side, so that the filter sees the real
  // waveform at the edges; the edges then move to rising zero crossings, where two units
  // meet without a step.
  const std::size_t from = begin > kCutContext ? begin - kCutContext : 0;
  const std::size_t to = std::min(said.samples.size(), end + kCutContext);
  Samples halved = HalveRate(Samples(said.samples.begin() + static_cast<long>(from),
                                     said.samples.begin() + static_cast<long>(to)));
  std::size_t start = RisingZeroAfter(halved, (begin - from) / 2, kZeroReach);
  std::size_t stop =
      RisingZeroBefore(halved, std::min(halved.size(), (end - from) / 2), kZeroReach);
  if (start >= stop) return {};
  return Samples(halved.begin() + static_cast<long>(start),
                 halved.begin() + static_cast<long>(stop));
}

std::vector<DatabaseUnit> LevelUnits(const std::vector<Unit>& units, std::vector<Samples> cut) {
  // Each unit that ends in a vowel is brought to the target loudness over its last tenth
  // of a second; units that end in a consonant take the middle of those gains, which
  // keeps their natural level relative to vowels.
  std::vector<double> gains(units.size(), 0);
  std::vector<double> voicedGains;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (EndsInConsonant(units[i].kind)) continue;
    const Samples& s = cut[i];
    std::size_t window = std::min<std::size_t>(s.size(), kOutputRate / 10);
    double rms = Rms(s, s.size() - window, s.size());
    if (rms > 1e-6) {
      gains[i] = kTargetRms / rms;
      voicedGains.push_back(gains[i]);
    }
  }
  double typical = 1.0;
  if (!voicedGains.empty()) {
    std::vector<double> sorted = voicedGains;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    typical = sorted[sorted.size() / 2];
  }
  std::vector<DatabaseUnit> out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    Samples s = std::move(cut[i]);
    double gain = gains[i] > 0 ? gains[i] : typical;
    float peak = Peak(s);
    if (peak * gain > kUnitPeakLimit) gain = kUnitPeakLimit / peak;
    Scale(s, gain);
    Fade(s, StartsWithClosure(units[i]) ? kStartFade : 0,
         EndsInConsonant(units[i].kind) ? kEndFade : 0);
    if (EndsInConsonant(units[i].kind) && units[i].name.size() > 2) {
      s.insert(s.end(), kConsonantPad, 0.0f);
    }
    out.push_back({units[i].name, ToUnsigned8(s)});
  }
  return out;
}

DatabaseFiles LayDatabase(std::vector<DatabaseUnit> units) {
  std::sort(units.begin(), units.end(),
            [](const DatabaseUnit& a, const DatabaseUnit& b) { return a.name < b.name; });
  DatabaseFiles files;
  for (const DatabaseUnit& unit : units) {
    std::size_t length = std::min<std::size_t>(unit.data.size(), 0xFFFF);
    std::uint32_t offset = static_cast<std::uint32_t>(files.samples.size());
    std::uint8_t record[15] = {};
    std::size_t nameLength = std::min<std::size_t>(unit.name.size(), 8);
    record[0] = static_cast<std::uint8_t>(nameLength);
    for (std::size_t k = 0; k < nameLength; ++k) record[1 + k] = std::uint8_t(unit.name[k]);
    record[9] = static_cast<std::uint8_t>(length & 0xFF);
    record[10] = static_cast<std::uint8_t>(length >> 8);
    for (int k = 0; k < 4; ++k) record[11 + k] = static_cast<std::uint8_t>(offset >> (8 * k));
    files.index.insert(files.index.end(), record, record + 15);
    files.samples.insert(files.samples.end(), unit.data.begin(),
                         unit.data.begin() + static_cast<long>(length));
  }
  return files;
}

}  // namespace voicegen
