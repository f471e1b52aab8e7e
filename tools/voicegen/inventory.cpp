// The unit inventory, built from our phonetic alphabet (see data/alfabeto-fonetico.md).
#include "tools/voicegen/inventory.h"

#include <algorithm>
#include <set>

namespace voicegen {

const std::vector<Symbol>& Onsets() {
  static const std::vector<Symbol> onsets = {
      {"", ""},      {"p", "p"},   {"b", "b"},   {"t", "t"},   {"d", "d"},
      {"k", "k"},    {"g", "g"},   {"f", "f"},   {"v", "v"},   {"s", "s"},
      {"z", "z"},    {"x", "S"},   {"j", "Z"},   {"m", "m"},   {"n", "n"},
      {"nh", "n^"},  {"l", "l"},   {"lh", "l^"}, {"r", "*"},   {"rr", "x"},
      {"tch", "tS"}, {"dj", "dZ"}, {"ks", "ks"}, {"kw", "kw"}, {"gw", "gw"},
  };
  return onsets;
}

const std::vector<Symbol>& Vowels() {
  // "i^" and "u^" sound as plain i and u: the engine asks for them when it shortens a
  // nasal diphthong such as "mu~y" to its closed first half.
  static const std::vector<Symbol> vowels = {
      {"a", "a"},   {"e", "E"},   {"i", "i"},   {"o", "O"},   {"u", "u"},
      {"a^", "&"},  {"e^", "e"},  {"o^", "o"},  {"i^", "i"},  {"u^", "u"},
      {"a~", "&~"}, {"e~", "e~"}, {"i~", "i~"}, {"o~", "o~"}, {"u~", "u~"},
  };
  return vowels;
}

const std::vector<Symbol>& Diphthongs() {
  static const std::vector<Symbol> diphthongs = {
      {"aw", "aU"},   {"ay", "aI"},   {"ew", "EU"},   {"ey", "EI"},   {"iw", "iU"},
      {"ow", "Ow"},   {"oy", "OI"},   {"uy", "uI"},   {"uw", "uw"},   {"a^w", "&w"},
      {"a^y", "&I"},  {"e^w", "eU"},  {"e^y", "eI"},  {"o^w", "ow"},  {"o^y", "oI"},
      {"a~w", "&U~"}, {"a~y", "&~I"}, {"e~y", "e~I"}, {"o~y", "o~I"}, {"u~y", "u~I"},
  };
  return diphthongs;
}

const std::vector<Symbol>& VowelCodas() {
  static const std::vector<Symbol> codas = {
      {"ar", "ar"}, {"er", "Er"}, {"ir", "ir"}, {"or", "Or"}, {"ur", "ur"},
      {"az", "az"}, {"ez", "Ez"}, {"iz", "iz"}, {"oz", "Oz"}, {"uz", "uz"},
  };
  return codas;
}

const std::vector<Symbol>& LoneConsonants() {
  // Every consonant letter has a unit, so that a name of two characters never falls back
  // to noise; "c" and "q" are never written by the rules but sound as k if they are.
  static const std::vector<Symbol> consonants = {
      {"b", "b"},   {"c", "k"},   {"d", "d"},   {"f", "f"},   {"g", "g"},  {"j", "Z"},
      {"k", "k"},   {"l", "l"},   {"m", "m"},   {"n", "n"},   {"p", "p"},  {"q", "k"},
      {"r", "r"},   {"s", "s"},   {"t", "t"},   {"v", "v"},   {"x", "S"},  {"z", "z"},
      {"w", "w"},   {"y", "j"},   {"nh", "n^"}, {"lh", "l^"}, {"rr", "x"}, {"tch", "tS"},
      {"dj", "dZ"}, {"ks", "ks"}, {"nn", "N"},
  };
  return consonants;
}

std::string UnitName(const std::string& segment) {
  std::string name = "$";
  std::string suffix;
  for (char c : segment) {
    if (c == '^') {
      suffix = "CIRC";
    } else if (c == '~') {
      suffix = "TIL";
    } else if (c >= 'a' && c <= 'z') {
      name += static_cast<char>(c - 'a' + 'A');
    } else {
      name += c;
    }
  }
  return name + suffix;
}

namespace {

constexpr std::size_t kMaxNameLength = 8;

// Index order: byte order, a shorter name before a longer one that begins with it.
bool IndexLess(const Unit& a, const Unit& b) {
  return a.name < b.name;
}

}  // namespace

std::vector<Unit> BuildInventory() {
  std::vector<Unit> units;
  std::set<std::string> seen;
  auto add = [&](Unit unit) {
    if (unit.name.size() > kMaxNameLength) return;
    if (!seen.insert(unit.name).second) return;
    units.push_back(std::move(unit));
  };

  for (const Symbol& onset : Onsets()) {
    for (const Symbol& vowel : Vowels()) {
      Unit unit;
      unit.name = UnitName(onset.ours + vowel.ours);
      unit.phonemes = onset.reference + "'" + vowel.reference;
      // A neutral vowel before the onset gives consonants their word-inside shape instead
      // of the lengthened one the synthesizer gives at the start of an utterance.
      unit.carrierBefore = onset.ours.empty() ? "" : "@";
      unit.kind = UnitKind::Syllable;
      add(unit);
    }
  }
  for (const Symbol& diphthong : Diphthongs()) {
    Unit unit;
    unit.name = UnitName(diphthong.ours);
    unit.phonemes = "'" + diphthong.reference;
    unit.kind = UnitKind::Diphthong;
    add(unit);
  }
  for (const Symbol& coda : VowelCodas()) {
    Unit unit;
    unit.name = UnitName(coda.ours);
    unit.phonemes = "'" + coda.reference;
    unit.kind = UnitKind::Coda;
    add(unit);
  }
  for (const Symbol& consonant : LoneConsonants()) {
    Unit unit;
    unit.name = UnitName(consonant.ours);
    unit.phonemes = consonant.reference;
    // Codas follow a vowel; the nasal murmur follows a nasal vowel.
    unit.carrierBefore = consonant.ours == "nn" ? "'&~" : "'a";
    unit.kind = UnitKind::Consonant;
    add(unit);
  }
  std::sort(units.begin(), units.end(), IndexLess);
  return units;
}

}  // namespace voicegen
