// One broad phoneme set for comparing our transcriptions with the reference synthesizer's:
// both are read into the same phones, with the stressed syllable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace voicecheck {

struct Broad {
  std::vector<std::string> phones;  // "a" "e" "E" "i" "o" "O" "u", "~" added for nasal
                                    // vowels, and consonants "p" ... "S" "Z" "J" "L" "r"
                                    // (tap) "R" (strong r) "tS" "dZ"
  std::vector<bool> nucleus;        // per phone: a vowel that makes a syllable
  int nuclei = 0;
  int stressFromEnd = -1;    // 0 = last syllable; -1 when nothing is stressed
  bool spelled = false;      // the word was spelled letter by letter
  std::string Text() const;  // phones joined by spaces, with "'" before the stressed one
};

// Our phonetic string of one word ("[ k/A/ z/a^]").
Broad FromOurs(std::string_view phonetic);
// The reference synthesizer's phoneme names for one word ("k'az&").
Broad FromReference(std::string_view phonemes);

}  // namespace voicecheck
