// The diphone database: units cut from the reference synthesizer, laid into the index
// (DIFONES2.IND, 15-byte records sorted by name) and the sample file (DIFONES2.DIF).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/voicegen/audio.h"
#include "tools/voicegen/inventory.h"
#include "tools/voicegen/speaker.h"

namespace voicegen {

// Loudness of the units and of the recordings, measured where they are loudest (a
// vowel), and the highest peak any of them may reach: 3 dB of headroom below full scale
// with room for the 8-bit rounding.
constexpr double kTargetRms = 0.122;
constexpr double kUnitPeakLimit = 0.68;

// Says one unit and cuts it out of its carrier at the synthesizer's phoneme boundaries;
// the result is at the output rate, not yet levelled.
Samples CutUnit(Speaker& speaker, const Unit& unit);

struct DatabaseUnit {
  std::string name;
  std::vector<std::uint8_t> data;  // 8-bit unsigned
};

// Levels a set of cut units (vowels of syllables and diphthongs to one loudness,
// consonants by the typical factor), fades their edges and turns them into 8-bit.
std::vector<DatabaseUnit> LevelUnits(const std::vector<Unit>& units, std::vector<Samples> cut);

struct DatabaseFiles {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> samples;
};

// Lays units into the two files; records sorted by name (byte order). Units longer than
// the 16-bit length field are cut to fit.
DatabaseFiles LayDatabase(std::vector<DatabaseUnit> units);

}  // namespace voicegen
