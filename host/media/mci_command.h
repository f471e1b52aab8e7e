// MCI command strings cut into words, and the MCI error codes the program answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::media {

// The longest command string accepted and the size of the reply area, zero included.
constexpr size_t kMciCommandBytes = 1024;
constexpr size_t kMciReplyBytes = 1024;

// Error codes, numbered as the scripts' platform numbered them.
enum class MciError : uint32_t {
  None = 0,
  InvalidDeviceId = 257,
  UnrecognizedKeyword = 259,
  UnrecognizedCommand = 261,
  Hardware = 262,
  CannotLoadDriver = 266,  // no decoder for the file's streams
  InvalidDeviceName = 263,
  OutOfMemory = 264,
  MissingCommandString = 267,
  ParamOverflow = 268,
  BadInteger = 270,
  MissingParameter = 273,
  UnsupportedFunction = 274,
  FileNotFound = 275,
  DeviceNotReady = 276,
  Internal = 277,  // the file or address could not be loaded, for another reason
  OutOfRange = 282,
  FlagsNotCompatible = 284,
  DuplicateAlias = 289,
  BadConstant = 290,
  MissingDeviceName = 292,
  BadTimeFormat = 293,
  NoClosingQuote = 294,
  DuplicateFlags = 295,
  InvalidFile = 296,  // not a file of any media format known
  ExtraCharacters = 305,
};

// One command string: the verb (upper-cased), the device name as written (quotes
// removed) and the words after it.  Keywords are compared upper-cased; words that are
// names or numbers keep their bytes.
struct MciWords {
  std::string verb;
  std::string device;
  std::vector<std::string> words;
  // The text after the verb, trimmed, as written (a file name given without quotes).
  std::string afterVerb;
};

// Cuts a command string at blanks; a double-quoted stretch is one word (its quotes
// removed, blanks kept).  Fails with MissingCommandString, ParamOverflow,
// NoClosingQuote or MissingDeviceName.
MciError ParseMciCommand(std::string_view command, MciWords& out);

// A decimal number of at most nine digits (no sign, no other bytes).
bool ParseMciNumber(std::string_view word, int64_t& value);

// Upper-cased ASCII letters, for keyword comparison.
std::string MciUpper(std::string_view word);

}  // namespace host::media
