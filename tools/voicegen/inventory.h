// The voice's unit inventory: every unit name the diphone engine can ask for, and how
// each one is said by the reference synthesizer.
#pragma once

#include <string>
#include <vector>

namespace voicegen {

// What a unit holds, which decides how it is cut from its carrier and how loud it is.
enum class UnitKind {
  Syllable,   // an onset and a vowel (or the vowel alone), possibly closed or nasal
  Diphthong,  // a vowel and a following semivowel
  Consonant,  // a consonant alone: a coda, or the first member of a cluster
  Coda,       // a vowel and the coda after it, for syllables without an onset ("ar")
};

struct Unit {
  std::string name;           // index name, upper case, "$" first, at most 8 characters
  std::string phonemes;       // the unit's phonemes in the reference synthesizer's notation
  std::string carrierBefore;  // phonemes said before the unit and cut away
  UnitKind kind = UnitKind::Syllable;
};

// One symbol of our phonetic alphabet and its reference phonemes.
struct Symbol {
  std::string ours;
  std::string reference;
};

// Onsets that syllable units start with; the first entry is the empty onset.
const std::vector<Symbol>& Onsets();
// Vowels as the rules write them: plain, closed ("^") and nasal ("~").
const std::vector<Symbol>& Vowels();
// Vowel plus semivowel pairs, with their closed and nasal forms.
const std::vector<Symbol>& Diphthongs();
// Vowel plus coda pairs said as one unit: the engine plays a two-letter token such as
// "ar" whole, and splits longer ones.
const std::vector<Symbol>& VowelCodas();
// Consonants that stand alone as units.
const std::vector<Symbol>& LoneConsonants();

// Turns a segment of our alphabet ("ka", "e^w", "a~") into its index name ("$KA",
// "$EWCIRC", "$ATIL") the way the engine spells names.
std::string UnitName(const std::string& segment);

// The whole inventory, sorted by name in index order, each name once.
std::vector<Unit> BuildInventory();

}  // namespace voicegen
