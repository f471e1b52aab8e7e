// The built-in Portuguese diphone voice: letter-to-sound rules, the unit database and
// the assembly of 8-bit 11025 Hz WAV images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diphone {

// Results of DiphoneOpen.
inline constexpr int kOpenReady = 0;
inline constexpr int kOpenDatabaseMissing = 1;  // a folder, the index or the data file
inline constexpr int kOpenRulesMissing = 2;     // "regras.rgr" or "portug.exc"

// Opens the DIFONES2 database of the diphone folder, loads the rules and exceptions
// beside it and keeps the letters folder for recordings (folders are texts as a script
// writes them): kOpenReady, kOpenDatabaseMissing or kOpenRulesMissing.
int DiphoneOpen(std::string_view lettersFolder, std::string_view diphoneFolder);
void DiphoneClose();

// Cut taken off each unstressed unit (CORTEFON), the least kept of it (SOBRAFON) and the
// silence between words (INTERPAL), all in bytes of sound. A unit played shorter than it
// is (by the cut or by a duration factor below 1) ends with a 3 ms fade instead of
// stopping in the middle of a wave.
void DiphoneSetCuts(int32_t cut, int32_t minKeep, int32_t wordGap);

// The phonetic string of a text: one bracketed group of units per word.
void DiphoneTranscribe(std::string_view text, std::string& phonetic);
std::string DiphoneTranscribe(std::string_view text);

// Speaks a phonetic string into the sink and returns once the sink has taken its last
// image. With keepPunctSounds false the tokens of "," "." ":" ";" become pauses.
void DiphoneSpeakPhonetic(std::string_view phonetic, bool keepPunctSounds);

// "DIFONES2" once opened.
std::string DiphoneDatabaseName();
// The letters folder, ending with a separator; empty until opened.
std::string LettersFolder();

// Rule and exception tables, loaded by DiphoneOpen from the diphone folder. Loading the
// rules also empties the exception table. Both return false when the file cannot be read.
bool DiphoneLoadRules(std::string_view path);
bool DiphoneLoadExceptions(std::string_view path);
void DiphoneFreeRules();
int32_t DiphoneRuleCount();
int32_t DiphoneExceptionCount();

// What one request for sound came to, in the order of the requests.
enum class DiphoneUnitResult {
  Found,     // a unit of the index or a recording: its bytes were appended
  Fallback,  // missing, played through shorter units (their own entries follow)
  Noise,     // missing, a name of one or two characters: 300 bytes of noise
  Silent,    // missing, nothing played
  Pause,     // silence: a word gap or a punctuation pause
};

struct DiphoneUnit {
  std::string name;  // "$KA", "_97", or "pause" for silences
  DiphoneUnitResult result = DiphoneUnitResult::Silent;
  int32_t bytes = 0;  // bytes appended for this entry itself
};

// Where the engine's sound goes. Images are 8-bit mono 11025 Hz RIFF/WAVE images (the
// 44-byte header, then samples) of at most 64000 bytes; the engine reuses its buffer once
// Play returns.
class DiphoneSink {
 public:
  virtual ~DiphoneSink() = default;
  // A finished image: the next unit would not fit, or the phrase ended.
  virtual void Play(const uint8_t* image, size_t size) = 0;
  // The image filled up in the middle of a phrase (after Play of what it held, if
  // anything): a sink that plays in the background waits here until the sound is out.
  virtual void Drain() {}
  // Every request for sound as it is served, in order.
  virtual void Unit(const DiphoneUnit& unit) { (void)unit; }
};

// Sound goes to sink from now on; nullptr (the start state) drops it. The engine does not
// own the sink.
void DiphoneSetSink(DiphoneSink* sink);

// A sink that keeps everything it is given, for tests and tools.
class DiphoneCollector : public DiphoneSink {
 public:
  void Play(const uint8_t* image, size_t size) override {
    images.emplace_back(image, image + size);
  }
  void Drain() override { ++drains; }
  void Unit(const DiphoneUnit& unit) override { units.push_back(unit); }

  std::vector<std::vector<uint8_t>> images;
  std::vector<DiphoneUnit> units;
  int drains = 0;
};

// Runs DiphoneSpeakPhonetic into a sink that only lists the units it asked for (the
// current sink gets nothing) and returns them.
std::vector<DiphoneUnit> DiphoneDryRun(std::string_view phonetic, bool keepPunctSounds);
// One line per unit: "NAME RESULT BYTES", such as "$KAZA fallback 0" or "$A found 812";
// silences are "pause BYTES".
std::string DiphoneUnitsText(const std::vector<DiphoneUnit>& units);
const char* DiphoneUnitResultName(DiphoneUnitResult result);

// Puts the engine back to its start state (closed, default cuts, no sink); for tests.
void DiphoneReset();

}  // namespace diphone
