// Marela's one state: abbreviations, rules and exceptions, the prosody tables, the
// diphone list, the factors and the per-utterance timing state; and the pause signs the
// stages share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception_words.h"
#include "engines/marela/marela.h"

namespace marela::internal {

inline constexpr size_t kAbbreviationMax = 2000;
inline constexpr size_t kDurationMax = 100;
inline constexpr size_t kKeywordMax = 1000;
inline constexpr size_t kPatternMax = 300;
inline constexpr size_t kContextMax = 5;
inline constexpr size_t kTargetMax = 5;
inline constexpr size_t kOutputStored = 20;
inline constexpr size_t kOutputUsed = 11;

struct Abbreviation {
  std::string abbreviation;  // upper case
  std::string expansion;
};

struct Rule {
  std::string left;
  std::string target;
  std::string right;
  std::string output;
};

struct Duration {
  std::string name;  // at most 2 characters
  int32_t ms = 100;
};

// TChave: a keyword and its class.
struct TChave {
  std::string keyword;
  std::string wordClass;
};

// TProsodia: the classes of the previous, current and next items (empty matches any) and
// the pitch pattern.
struct TProsodia {
  std::string previous;
  std::string current;
  std::string next;
  std::string pattern;
};

struct MarelaState {
  MarelaSink sink;

  std::vector<Abbreviation> abbreviations;

  // Rule buckets by the target's first character, 32..255; file order within a bucket.
  std::array<std::vector<Rule>, 224> buckets;
  std::vector<base::ExceptionWord> exceptions;  // sorted by word

  std::vector<Duration> durations;
  std::vector<TChave> keywords;  // sorted by keyword
  std::vector<TProsodia> patterns;
  int32_t hertz = 230;
  std::array<int32_t, 10> tabHertz{};
  std::vector<std::string> diphones;  // "a-b", sorted by their upper-case form

  double pitchFactor = 1.0;
  double rateFactor = 1.0;
  int32_t sampleRate = 0;  // the open voice's, from its header
  // The timing step's current phoneme outlives an utterance.
  std::string currentPhoneme;
  int64_t insertions = 0;

  bool libraryLoaded = false;
  bool open = false;
};

MarelaState& State();

// The signs the normalizer keeps in the text, where the prosody pauses: space ! ( ) , . : ; ?
bool IsPauseSign(unsigned char c);

// The 1-based position of the stressed letter of an upper-case word, or 0.
int StressPosition(std::string_view upperWord);

// Shows a configuration message through the sink.
void ShowMessage(std::string_view text);

// Splits text into lines: LF ends a line, a CR before it is dropped.
std::vector<std::string_view> SplitLines(std::string_view content);
// Reads a whole file named by a text of the configuration; false when it cannot be read.
bool ReadWholeFile(std::string_view path, std::string& content);
// A whole decimal number with an optional sign, nothing else.
bool ParseInteger(std::string_view text, int32_t& value);

}  // namespace marela::internal
