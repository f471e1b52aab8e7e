// The exception lists of the voices: words read otherwise than their letters say, one a
// line as "word=reading|comment".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A word of an exception list and what it is read as.
struct ExceptionWord {
  std::string word;
  std::string alias;
};

// A list's lines are read up to this many bytes; the rest of a line is dropped.
inline constexpr size_t kExceptionLineMax = 255;
// The entries a voice keeps of its list; the lines after them are not read.
inline constexpr size_t kExceptionWordsMax = 15000;

enum class ExceptionCase : uint8_t {
  AsWritten,  // the words keep their letters as the file has them
  Upper,      // every line is upper-cased first (UpperLatin1)
};

// Adds the entries of a list's content to words, until words holds max entries, and
// sorts words by word.  A line ends at LF (a CR before it is dropped) and is cut to
// kExceptionLineMax bytes.  The word is the text before the first "=", the reading what
// follows up to the next "|"; what follows that "|" is a comment.  Nothing is trimmed.
// An empty line adds nothing; a line without "=" adds the word "LINE|" with an empty
// reading, which no word of a text can equal.
void ParseExceptionWords(std::string_view content, size_t max, ExceptionCase letterCase,
                         std::vector<ExceptionWord>& words);

// The entry of a sorted list whose word is word, or null.
const ExceptionWord* FindExceptionWord(const std::vector<ExceptionWord>& words,
                                       std::string_view word);

}  // namespace base
