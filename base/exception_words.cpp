// The exception lists of the voices.
#include "base/exception_words.h"

#include <algorithm>

#include "base/bytes.h"

namespace base {

void ParseExceptionWords(std::string_view content, size_t max, ExceptionCase letterCase,
                         std::vector<ExceptionWord>& words) {
  // max counts the entries already in words, so a full vector takes no more lines.
  while (!content.empty() && words.size() < max) {
    size_t end = content.find('\n');
    std::string_view text = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string line(text.substr(0, kExceptionLineMax));
    if (line.empty()) continue;
    if (letterCase == ExceptionCase::Upper) UpperLatin1InPlace(line);
    // The appended "|=|" makes both searches succeed: "abc=xyz" gives word "abc" and reading
    // "xyz", and "abc" alone gives word "abc|" with an empty reading.
    line += "|=|";
    size_t equals = line.find('=');
    size_t bar = line.find('|', equals + 1);
    words.push_back({line.substr(0, equals), line.substr(equals + 1, bar - equals - 1)});
  }
  // The whole vector is sorted, old entries included; std::sort is not stable, so among duplicate
  // words line order does not decide which one is found.
  std::sort(words.begin(), words.end(),
            [](const ExceptionWord& a, const ExceptionWord& b) { return a.word < b.word; });
}

// lower_bound needs words sorted by the same std::string order ParseExceptionWords uses.
const ExceptionWord* FindExceptionWord(const std::vector<ExceptionWord>& words,
                                       std::string_view word) {
  auto found = std::lower_bound(
      words.begin(), words.end(), word,
      [](const ExceptionWord& entry, std::string_view key) { return entry.word < key; });
  return found != words.end() && found->word == word ? &*found : nullptr;
}

}  // namespace base
