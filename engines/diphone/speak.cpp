// From phonetic string to sound: tokens, segments, units with their fallbacks, pauses
// and recordings, assembled into WAV images of at most 64000 bytes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/little_endian.h"
#include "base/wav_header.h"
#include "engines/diphone/diphone_state.h"

namespace diphone {
namespace internal {
namespace {

// Samples are 8-bit mono at this rate, as written into every WAV header by Flush.
constexpr uint32_t kRate = 11025;
constexpr size_t kTokenMax = 40;
// Tokens up to this length absorb "/"; a longer one ends at it.
constexpr size_t kTokenJoinMax = 8;
constexpr size_t kNameMax = 12;
constexpr size_t kNoiseBytes = 300;
// The midpoint of unsigned 8-bit samples; pauses, noise and fades are centred on it.
constexpr uint8_t kSilence = 128;
// Fade at the end of a unit played shortened: 33 bytes, 3 ms.
constexpr size_t kCutFade = 33;
constexpr double kPi = 3.14159265358979323846;
// Unit names grow by at most one character on the way to shorter ones; this is far
// beyond any real chain.
constexpr int kDepthMax = 64;

// Sounds of the decomposition: "w" and "y" count as vowels when units are split.
bool IsUnitVowel(unsigned char c) {
  return IsVowel(c) || c == 'w' || c == 'y';
}
bool IsUnitConsonant(unsigned char c) {
  return c != 0 && std::string_view("bcdfgjklmnpqrstvxz").find(static_cast<char>(c)) !=
                       std::string_view::npos;
}
bool IsSemivowel(unsigned char c) {
  return c == 'w' || c == 'y';
}
// MarkStress and Translate upper-case the stressed vowel, so an upper-case vowel in a segment
// marks stress.
bool IsStressed(unsigned char c) {
  return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void Note(std::string name, DiphoneUnitResult result, size_t bytes) {
  DiphoneState& state = State();
  if (state.sink != nullptr)
    state.sink->Unit({std::move(name), result, static_cast<int32_t>(bytes)});
}

// DiphoneClose empties the image, so it is reallocated here before anything is written into it.
void EnsureImage() {
  DiphoneState& state = State();
  if (state.image.size() < kImageSize) state.image.assign(kImageSize, 0);
}

// The header is written into the first 44 bytes only now, once the sample count is known. An empty
// image is neither played nor given a header.
void Flush() {
  DiphoneState& state = State();
  if (state.imageLength == kHeaderSize) return;
  std::vector<uint8_t> header =
      base::WavMakeHeader(static_cast<uint32_t>(state.imageLength - kHeaderSize), kRate, 1, 8);
  std::memcpy(state.image.data(), header.data(), kHeaderSize);
  if (state.sink != nullptr) state.sink->Play(state.image.data(), state.imageLength);
  state.imageLength = kHeaderSize;
}

// Plays what is assembled when k more bytes would fill the image.
void MakeRoom(size_t k) {
  DiphoneState& state = State();
  if (state.imageLength + k >= kImageSize) {
    Flush();
    if (state.sink != nullptr) state.sink->Drain();
  }
}

// The count is clipped to the room left, so a too-long append is cut and never overruns the
// buffer.
void Append(const uint8_t* bytes, size_t count) {
  DiphoneState& state = State();
  count = std::min(count, kImageSize - state.imageLength);
  if (count == 0) return;
  std::memcpy(state.image.data() + state.imageLength, bytes, count);
  state.imageLength += count;
}

void AppendFill(uint8_t value, size_t count) {
  DiphoneState& state = State();
  count = std::min(count, kImageSize - state.imageLength);
  std::memset(state.image.data() + state.imageLength, value, count);
  state.imageLength += count;
}

// Pauses are whole 100-byte blocks, rounded down: a wordGap of 250 gives 200 bytes. Below 100 only
// a zero-byte note is made, with no silence added.
void Pause(int32_t bytes) {
  if (bytes < 100) {
    if (bytes > 0) Note("pause", DiphoneUnitResult::Pause, 0);
    return;
  }
  int32_t blocks = bytes / 100;
  for (int32_t i = 0; i < blocks; ++i) {
    MakeRoom(100);
    AppendFill(kSilence, 100);
  }
  Note("pause", DiphoneUnitResult::Pause, static_cast<size_t>(blocks) * 100);
}

// A linear congruential generator gives samples from 88 to 167 around silence. The seed lives in
// the state, so each call, and a dry run too, moves it on.
void Noise(std::string name) {
  DiphoneState& state = State();
  MakeRoom(kNoiseBytes);
  uint8_t noise[kNoiseBytes];
  for (uint8_t& sample : noise) {
    state.noiseSeed = state.noiseSeed * 1103515245u + 12345u;
    sample = static_cast<uint8_t>(88 + (state.noiseSeed >> 16) % 80);
  }
  Append(noise, kNoiseBytes);
  Note(std::move(name), DiphoneUnitResult::Noise, kNoiseBytes);
}

// Plays the image first when the new bytes would fill it, so they start a fresh image.
void AppendRead(std::vector<uint8_t>& buffer, size_t got) {
  MakeRoom(got);
  Append(buffer.data(), got);
}

// Ends samples with a raised-cosine fade of at most kCutFade bytes towards silence.
void FadeOut(uint8_t* samples, size_t count) {
  const size_t n = std::min(count, kCutFade);
  for (size_t i = 0; i < n; ++i) {
    // Gains fall from just below 1 to just above 0 over the last n samples.
    double gain =
        0.5 + 0.5 * std::cos(kPi * static_cast<double>(i + 1) / static_cast<double>(n + 1));
    uint8_t& sample = samples[count - n + i];
    double centred = static_cast<double>(sample) - kSilence;
    sample = static_cast<uint8_t>(std::lround(kSilence + centred * gain));
  }
}

// ASCII comparison that ignores case, for RIFF chunk names.
bool NameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(static_cast<unsigned char>(a[i])) !=
        LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A recording "_" + code in the letters folder: its data chunk is appended unchanged.
bool PlayRecording(const std::string& name) {
  DiphoneState& state = State();
  host::fs::File file = OpenRead(state.lettersFolder + name + ".wav");
  if (!file.IsOpen()) return false;
  auto read = [&file](uint8_t* into, size_t count) {
    size_t got = 0;
    return file.ReadFull(reinterpret_cast<char*>(into), count, got) == host::fs::kIoOk &&
           got == count;
  };
  uint8_t header[12];
  if (!read(header, 12) ||
      !NameEquals(std::string_view(reinterpret_cast<char*>(header), 4), "RIFF"))
    return false;
  bool first = true;
  uint32_t size = 0;
  while (true) {
    uint8_t chunk[8];
    if (!read(chunk, 8)) return false;
    std::string_view chunkName(reinterpret_cast<char*>(chunk), 4);
    size = base::ReadLe32(chunk + 4);
    if (first && !NameEquals(chunkName, "fmt ")) return false;
    // A "data" chunk in first place never gets here, because the first chunk must be "fmt ".
    if (!first && NameEquals(chunkName, "data")) break;
    first = false;
    if (file.Skip(size) != host::fs::kIoOk) return false;
  }
  if (size == 0) return false;
  // A recording longer than the image is cut to fit it.
  std::vector<uint8_t> buffer(std::min<size_t>(size, kImageRoom));
  size_t got = 0;
  // A short read is not an error: only the bytes actually read are appended and noted.
  file.ReadFull(reinterpret_cast<char*>(buffer.data()), buffer.size(), got);
  AppendRead(buffer, got);
  Note(name, DiphoneUnitResult::Found, got);
  return true;
}

// A binary search by std::string byte order, so the index must be sorted that way. Names match
// exactly, which is why callers pass the upper-case form.
const IndexRecord* FindRecord(const std::string& name) {
  const std::vector<IndexRecord>& index = State().index;
  size_t low = 0;
  size_t high = index.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    int order = index[middle].name.compare(name);
    if (order == 0) return &index[middle];
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

// In modes 0 and 1, units longer than two characters lose state.cut bytes but keep at least
// minKeep. Length 2000, cut 400 gives 1600; length 300, cut 400, minKeep 200 gives max(-100, 200)
// = 200.
bool PlayIndexed(const std::string& upper, int mode, double factor) {
  DiphoneState& state = State();
  const IndexRecord* record = FindRecord(upper);
  if (!record) return false;
  int64_t length = record->length;
  int64_t play = length;
  if (mode < 2 && upper.size() > 2)
    play = std::max<int64_t>(length - state.cut, std::min<int64_t>(length, state.minKeep));
  // A negative cut would reach into the next unit's samples.
  play = std::clamp<int64_t>(play, 0, length);
  // The factor shortens a unit by truncation: a play length of 1600 at 0.9 takes 1440 bytes.
  int64_t take = static_cast<int64_t>(std::trunc(static_cast<double>(play) * factor));
  take = std::clamp<int64_t>(take, 0, static_cast<int64_t>(kImageRoom));
  size_t got = 0;
  std::vector<uint8_t> buffer(static_cast<size_t>(take));
  if (take > 0)
    state.data.ReadAt(record->offset, reinterpret_cast<char*>(buffer.data()), buffer.size(), got);
  // A unit played shortened ends in the middle of a wave; it fades out instead of
  // stopping there with a click.
  if (take < length) FadeOut(buffer.data(), got);
  AppendRead(buffer, got);
  Note(upper, DiphoneUnitResult::Found, got);
  return true;
}

// Falls back to shorter units, one level deeper each time. For "$kaw", a final "w" counts as a
// vowel, so "$ka" is played at 0.9 of the factor and then "$w". Names of two characters or fewer
// that are not found become noise.
void PlayUnit(std::string name, int mode, double factor, int depth) {
  if (name.size() > kNameMax) name.resize(kNameMax);
  if (depth > kDepthMax || name.empty()) return;
  // The index is searched in upper case, but the fallbacks read the name as written:
  // a final "w" or "y" counts as a vowel there, a final "W" or "Y" does not.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
  bool found = name[0] == '_' ? PlayRecording(name) : PlayIndexed(upper, mode, factor);
  if (found) return;
  if (name.size() <= 2) {
    Noise(upper);
    return;
  }
  unsigned char last = static_cast<unsigned char>(name.back());
  if (IsUnitVowel(last)) {
    Note(upper, DiphoneUnitResult::Fallback, 0);
    PlayUnit(name.substr(0, name.size() - 1), mode, 0.9 * factor, depth + 1);
    PlayUnit(std::string("$") + static_cast<char>(last), mode, factor, depth + 1);
  } else if (EndsWith(name, "CIRC") && name.size() > 6) {
    Note(upper, DiphoneUnitResult::Fallback, 0);
    PlayUnit(name.substr(0, name.size() - 5), mode, 0.9 * factor, depth + 1);
    PlayUnit("$" + name.substr(name.size() - 5), mode, factor, depth + 1);
  } else if (EndsWith(name, "TIL")) {
    Note(upper, DiphoneUnitResult::Fallback, 0);
    std::string stem = name.substr(0, name.size() - 3);
    unsigned char before = stem.empty() ? 0 : UpperAscii(static_cast<unsigned char>(stem.back()));
    if (before == 'I' || before == 'U')
      PlayUnit(stem, mode, 0.9 * factor, depth + 1);
    else
      PlayUnit(stem + "CIRC", 2, 0.9 * factor, depth + 1);
    // The nasal tail is played with a fixed 0.9 in mode 1, whatever the caller's factor and mode.
    PlayUnit("$nn", 1, 0.9, depth + 1);
  } else {
    // Nothing is appended for a name with no known unit and no fallback.
    Note(upper, DiphoneUnitResult::Silent, 0);
  }
}

// Builds a "$" name from the segment. A '^' or '~' closes the name so far with "CIRC" or "TIL" and
// starts a new one, so "ka^" plays "$kaCIRC".
void PlaySegment(std::string_view segment, double factor) {
  DiphoneState& state = State();
  if (segment.size() > kNameMax) segment = segment.substr(0, kNameMax);
  if (segment.empty()) return;
  bool stressed = false;
  std::string name;
  if (segment[0] == '_') {
    if (segment.size() < 2) return;
    // A recording is named by the decimal code of the byte after '_': "_!" plays "_33".
    name = "_" + std::to_string(static_cast<unsigned char>(segment[1]));
  } else {
    name = "$";
    for (char c : segment) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u == '^' || u == '~') {
        PlayUnit(name + (u == '^' ? "CIRC" : "TIL"), state.mode, factor, 0);
        name = "$";
        continue;
      }
      // Once a stressed vowel is seen, the rest of this segment plays whole in mode 2. Units
      // already played from this segment keep the earlier mode.
      if (IsStressed(u)) {
        stressed = true;
        state.mode = 2;
      }
      name += c;
    }
  }
  if (name != "$") PlayUnit(name, state.mode, factor, 0);
  // Mode 0 still cuts units; only '[' at the start of a word brings mode 1 back.
  if (stressed) state.mode = 0;
}

// Splits a token recursively into segments, in this order: a leading consonant cluster, a final
// "rr", a final consonant, a final semivowel glide, then a final "s" in two-character tokens.
// Whatever is left is played as one segment.
void PlayToken(std::string_view t, double factor) {
  size_t n = t.size();
  if (n == 0) return;
  if (n == 1) {
    PlaySegment(t, factor);
    return;
  }
  auto at = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  std::string_view head2 = t.substr(0, 2);
  if (n > 2 && IsUnitConsonant(at(0)) && IsUnitConsonant(at(1)) && head2 != "dj" && head2 != "nh" &&
      head2 != "rr" && head2 != "ks" && t.substr(0, 3) != "tch") {
    // "pra" plays "p" alone at full factor and then goes on with "ra". The listed pairs, and
    // "tch", stay together as one sound.
    PlaySegment(t.substr(0, 1), 1.0);
    PlayToken(t.substr(1), factor);
    return;
  }
  if (n > 2 && EndsWith(t, "rr")) {
    PlayToken(t.substr(0, n - 2), factor);
    PlaySegment("rr", factor);
    return;
  }
  // Every token longer than two characters that ends in a consonant, "s" included, is split here,
  // so the final-s branch below is reached only by two-character tokens.
  if (n > 2 && IsUnitConsonant(at(n - 1))) {
    PlayToken(t.substr(0, n - 1), factor);
    PlayToken(t.substr(n - 1), factor);
    return;
  }
  if (IsSemivowel(at(n - 1))) {
    unsigned char before = at(n - 2);
    if (IsUnitVowel(before) && n > 2) {
      // "kaw" plays "ka" shortened to 0.6 and then the segment "aw".
      PlayToken(t.substr(0, n - 1), 0.6);
      PlaySegment(t.substr(n - 2), factor);
      return;
    }
    // "ka~w" plays "ka^" at 0.6 and then the glide "aw~", which becomes "$awTIL". "a~w" has no
    // prefix and plays just the glide "aw~".
    if ((before == '^' || before == '~') && n >= 3) {
      if (n > 3) {
        if (before == '~')
          PlayToken(std::string(t.substr(0, n - 2)) + "^", 0.6);
        else
          PlayToken(t.substr(0, n - 1), 0.6);
      }
      std::string glide{t[n - 3], t[n - 1], t[n - 2]};
      PlaySegment(glide, factor);
      return;
    }
  }
  // Only two-character tokens get here: "as" plays "a" at 0.7 and then "s". "_s" is excluded,
  // because it spells the letter.
  if (t != "_s" && t.back() == 's') {
    PlayToken(t.substr(0, n - 1), 0.7);
    PlaySegment("s", factor);
    return;
  }
  PlaySegment(t, factor);
}

// Pause lengths in bytes of sound; at 11025 samples a second, 8000 bytes last about 0.73 s.
int32_t PunctuationPause(char mark) {
  switch (mark) {
    case '.':
      return 8000;
    case ',':
      return 4000;
    case ';':
      return 6000;
    case ':':
      return 8000;
    default:
      return 0;
  }
}

// Reads the token at pos and steps over its terminator.
std::string ReadToken(std::string_view s, size_t& pos, bool keepPunctSounds) {
  DiphoneState& state = State();
  if (s[pos] == '[') {
    state.mode = 1;
    ++pos;
  }
  std::string token;
  auto add = [&](char c) {
    if (token.size() < kTokenMax) token += c;
  };
  while (pos < s.size()) {
    char c = s[pos];
    if (c == ' ' || c == ']') break;
    if (c == '/') {
      if (token.size() > kTokenJoinMax) break;
      ++pos;
      continue;
    }
    ++pos;
    if (c == '_') {
      add('_');
      if (pos < s.size()) add(s[pos++]);
    } else if (c == '|') {
      token = "_TRACO";
    } else {
      add(c);
    }
  }
  // Steps over the space, the ']' or the '/' that ended the token.
  if (pos < s.size()) ++pos;
  // Unless punctuation sounds are kept, "_." and the like become silence and an empty token. With
  // keepPunctSounds they stay tokens and later play recordings such as "_46".
  if (!keepPunctSounds && token.size() == 2 && token[0] == '_' && PunctuationPause(token[1]) > 0) {
    Pause(PunctuationPause(token[1]));
    token.clear();
  }
  return token;
}

}  // namespace
}  // namespace internal

using namespace internal;

// Resetting imageLength drops anything left unplayed from an earlier call. After each token comes
// a word gap, except when a space ended the token or nothing follows.
void DiphoneSpeakPhonetic(std::string_view phonetic, bool keepPunctSounds) {
  DiphoneState& state = State();
  EnsureImage();
  state.imageLength = kHeaderSize;
  state.mode = 1;
  size_t pos = 0;
  while (pos < phonetic.size()) {
    std::string token = ReadToken(phonetic, pos, keepPunctSounds);
    PlayToken(token, 1.0);
    if (pos < phonetic.size() && phonetic[pos - 1] != ' ') Pause(state.wordGap);
  }
  Flush();
}

// Swaps in a sink that collects notes and ignores images, then restores the previous sink. Mode
// and noise seed still change as in a real run.
std::vector<DiphoneUnit> DiphoneDryRun(std::string_view phonetic, bool keepPunctSounds) {
  // Images are assembled as always and then dropped.
  class UnitList : public DiphoneSink {
   public:
    void Play(const uint8_t*, size_t) override {}
    void Unit(const DiphoneUnit& unit) override { units.push_back(unit); }
    std::vector<DiphoneUnit> units;
  };
  UnitList list;
  DiphoneState& state = State();
  DiphoneSink* current = state.sink;
  state.sink = &list;
  DiphoneSpeakPhonetic(phonetic, keepPunctSounds);
  state.sink = current;
  return std::move(list.units);
}

const char* DiphoneUnitResultName(DiphoneUnitResult result) {
  switch (result) {
    case DiphoneUnitResult::Found:
      return "found";
    case DiphoneUnitResult::Fallback:
      return "fallback";
    case DiphoneUnitResult::Noise:
      return "noise";
    case DiphoneUnitResult::Silent:
      return "silent";
    case DiphoneUnitResult::Pause:
      return "pause";
  }
  return "?";
}

// One line per unit as "name result bytes"; a pause line has no name.
std::string DiphoneUnitsText(const std::vector<DiphoneUnit>& units) {
  std::string text;
  for (const DiphoneUnit& unit : units) {
    // Pause notes carry no name, so only their byte count is written.
    if (unit.result == DiphoneUnitResult::Pause) {
      text += "pause " + std::to_string(unit.bytes) + "\n";
      continue;
    }
    text += unit.name;
    text += ' ';
    text += DiphoneUnitResultName(unit.result);
    text += ' ';
    text += std::to_string(unit.bytes);
    text += '\n';
  }
  return text;
}

}  // namespace diphone
