// The engine's one state: rule buckets, exceptions, the unit index, the data file, the
// output image and the timing values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/char_class.h"
#include "base/exception_words.h"
#include "engines/diphone/diphone.h"
#include "host/fs/files.h"

namespace diphone::internal {

// Field sizes of a rule line; longer text is cut.
inline constexpr size_t kContextMax = 5;
inline constexpr size_t kTargetMax = 5;
inline constexpr size_t kOutputMax = 11;
// Buckets are keyed by the target's first character, 32 (space) to 95 (underscore).
inline constexpr int kBucketFirst = 32;
inline constexpr int kBucketCount = 64;

// Lines of the language files are read up to this many bytes; the rest of a line is
// dropped.
inline constexpr size_t kLineMax = 255;

inline constexpr size_t kImageSize = 64000;
inline constexpr size_t kHeaderSize = 44;
inline constexpr size_t kImageRoom = kImageSize - kHeaderSize;

struct Rule {
  std::string left;
  std::string target;
  std::string right;
  std::string output;
};

struct IndexRecord {
  std::string name;  // upper case, at most 8 characters
  uint16_t length = 0;
  uint32_t offset = 0;
};

struct DiphoneState {
  // Letter-to-sound tables. A bucket keeps its rules in file order.
  std::array<std::vector<Rule>, kBucketCount> buckets;
  std::vector<base::ExceptionWord> exceptions;  // sorted by word

  // Database.
  bool open = false;
  std::string databaseName;
  std::string lettersFolder;  // ends with a separator
  std::string diphoneFolder;  // ends with a separator
  std::vector<IndexRecord> index;
  host::fs::File data;

  // Output image: header and samples; imageLength counts the header.
  std::vector<uint8_t> image;
  size_t imageLength = kHeaderSize;

  // Timing, in bytes of sound.
  int32_t cut = 400;      // CORTEFON
  int32_t minKeep = 0;    // SOBRAFON
  int32_t wordGap = 100;  // INTERPAL

  // Phrase assembly.
  int mode = 1;  // 0 and 1 cut units, 2 plays them whole
  uint32_t noiseSeed = 12345;

  // Where images and units go; null drops them.
  DiphoneSink* sink = nullptr;
};

DiphoneState& State();

// Character classes of the letter-to-sound rules, which see the ASCII letters only (the
// accents are marks of their own by then).
constexpr bool IsLetter(unsigned char c) {
  return base::IsAsciiLetter(c);
}
constexpr bool IsVowel(unsigned char c) {
  return IsLetter(c) && base::IsVowel(c);
}
constexpr bool IsConsonant(unsigned char c) {
  return IsLetter(c) && base::IsConsonant(c);
}
constexpr bool IsMark(unsigned char c) {
  return c == '"' || c == '\'' || c == '^' || c == '`' || c == '~';
}
constexpr bool IsPause(unsigned char c) {
  return c == ' ' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}
constexpr bool IsWordChar(unsigned char c) {
  return IsLetter(c) || IsMark(c);
}
constexpr unsigned char UpperAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
constexpr unsigned char LowerAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Opens a file named by a script's text (through the host path conversion) for reading;
// the file is not open when the text names no readable regular file.
host::fs::File OpenRead(std::string_view text);

// The loaders behind DiphoneLoadRules and DiphoneLoadExceptions, reading a file's bytes.
// LoadRules adds to the buckets as they are.
void LoadRules(std::string_view content);
void LoadExceptions(std::string_view content);

// The records of an index file's contents; a remainder shorter than a record is ignored.
void ParseIndex(const uint8_t* content, size_t size, std::vector<IndexRecord>& index);

// Hands out a text file's lines without their line ends (LF, CR LF or CR), each cut to
// kLineMax bytes; the rest of a long line is dropped.
class LineReader {
 public:
  explicit LineReader(std::string_view content) : rest_(content) {}
  bool Next(std::string& line);

 private:
  std::string_view rest_;
};

}  // namespace diphone::internal
