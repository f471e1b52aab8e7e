// MCI command strings cut into words, the arguments of a command parsed from its list of
// argument kinds, and the MCI error codes the program answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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

// The kinds of argument a command takes.  Fixed arguments stand at their places, first;
// options follow them in any order.  Keywords are written upper-cased.
enum class MciArgKind : uint8_t {
  None,  // no argument: the end of a list
  // Fixed.
  Keyword,   // this keyword and no other word (the TO of "seek to")
  Word,      // any word
  Number,    // a decimal number
  Position,  // START, END or a number of milliseconds
  Handle,    // DEFAULT (0) or a number
  // Options.
  Flag,          // the keyword alone (WAIT)
  WordOption,    // the keyword and the word after it (ALIAS A)
  NumberOption,  // the keyword and a number after it (FROM N)
  Refused,       // a keyword of a feature the devices lack (REPEAT)
};

struct MciArgSpec {
  MciArgKind kind = MciArgKind::None;
  std::string_view keyword;  // of Keyword and the options
};

constexpr size_t kMciMostArguments = 8;

// One argument as parsed, at the place of its kind in the command's list.
struct MciArgument {
  bool given = false;  // fixed arguments always; an option when it was written
  int64_t number = 0;  // Number, Handle, NumberOption, and Position short of END
  bool end = false;    // Position: END
  std::string word;    // Word and WordOption, as written
};
using MciArguments = std::array<MciArgument, kMciMostArguments>;

// Parses the words after a command's keywords against its argument kinds, in three
// steps: the fixed arguments are there (else MissingParameter); the words after them
// are its options (an unknown word UnrecognizedKeyword, an option without its value
// MissingParameter, a number that is none BadInteger, a Refused keyword
// UnsupportedFunction) or, for a command without options, extraWords; the fixed
// arguments' values are read (BadInteger).
MciError ParseMciArguments(std::span<const MciArgSpec> specs, std::span<const std::string> words,
                           MciError extraWords, MciArguments& out);

}  // namespace host::media
