// Cutting MCI command strings into words.
#include "host/media/mci_command.h"

namespace host::media {

std::string MciUpper(std::string_view word) {
  std::string out(word);
  // Only the ASCII letters a to z change, so bytes of 128 and up, such as UTF-8 names, pass
  // through as written.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ParseMciNumber(std::string_view word, int64_t& value) {
  // The cap of nine digits keeps the value at most 999999999, so `result * 10` never overflows and
  // the value fits a 32-bit int. For example, "007" gives 7 and "12a" fails.
  if (word.empty() || word.size() > 9) return false;
  int64_t result = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

namespace {

// Fixed kinds take a word at their own index in the list; every other kind is an option, found by
// its keyword.
bool IsFixed(MciArgKind kind) {
  return kind == MciArgKind::Keyword || kind == MciArgKind::Word || kind == MciArgKind::Number ||
         kind == MciArgKind::Position || kind == MciArgKind::Handle;
}

// Reads a fixed argument's value from its word.
MciError ReadFixed(MciArgKind kind, const std::string& word, MciArgument& argument) {
  // The word is kept and `given` is set even when the number that follows fails to parse.
  argument.given = true;
  argument.word = word;
  switch (kind) {
    case MciArgKind::Number:
      return ParseMciNumber(word, argument.number) ? MciError::None : MciError::BadInteger;
    case MciArgKind::Position: {
      std::string upper = MciUpper(word);
      // START leaves `number` at 0 and `end` false, the same as the number 0.
      if (upper == "START") return MciError::None;
      if (upper == "END") {
        argument.end = true;
        return MciError::None;
      }
      return ParseMciNumber(word, argument.number) ? MciError::None : MciError::BadInteger;
    }
    case MciArgKind::Handle:
      if (MciUpper(word) == "DEFAULT") return MciError::None;
      return ParseMciNumber(word, argument.number) ? MciError::None : MciError::BadInteger;
    default:
      return MciError::None;
  }
}

}  // namespace

MciError ParseMciArguments(std::span<const MciArgSpec> specs, std::span<const std::string> words,
                           MciError extraWords, MciArguments& out) {
  // Resetting `out` first means an option that was not written stays at `given` false, with number
  // 0.
  out = MciArguments{};
  size_t count = 0;
  // The list ends at its first None or at the eight places of `out`, whichever comes first.
  while (count < specs.size() && count < out.size() && specs[count].kind != MciArgKind::None)
    ++count;
  size_t fixed = 0;
  bool takesOptions = false;
  for (size_t i = 0; i < count; ++i) {
    if (!IsFixed(specs[i].kind)) {
      takesOptions = true;
      continue;
    }
    if (i >= words.size()) return MciError::MissingParameter;
    if (specs[i].kind == MciArgKind::Keyword && MciUpper(words[i]) != specs[i].keyword)
      return MciError::MissingParameter;
    fixed = i + 1;
  }
  // For the specs {Position, Flag WAIT} and the words {"500", "wait"}, `fixed` is 1. The word
  // "wait" matches option 1 and marks it given, and the last loop then reads 500.
  for (size_t at = fixed; at < words.size(); ++at) {
    if (!takesOptions) return extraWords;
    std::string keyword = MciUpper(words[at]);
    size_t option = fixed;
    // The search skips fixed specs, so a word equal to a Keyword spec's keyword is not an option.
    // An option written twice is only marked again.
    while (option < count && (IsFixed(specs[option].kind) || specs[option].keyword != keyword))
      ++option;
    if (option == count) return MciError::UnrecognizedKeyword;
    MciArgument& argument = out[option];
    switch (specs[option].kind) {
      case MciArgKind::Refused:
        return MciError::UnsupportedFunction;
      case MciArgKind::WordOption:
      case MciArgKind::NumberOption:
        if (at + 1 >= words.size()) return MciError::MissingParameter;
        argument.word = words[++at];
        if (specs[option].kind == MciArgKind::NumberOption &&
            !ParseMciNumber(argument.word, argument.number))
          return MciError::BadInteger;
        break;
      default:
        break;
    }
    argument.given = true;
  }
  // The fixed values are read last, so an error in an option is reported before a bad fixed
  // number.
  for (size_t i = 0; i < fixed; ++i) {
    MciError error = ReadFixed(specs[i].kind, words[i], out[i]);
    if (error != MciError::None) return error;
  }
  return MciError::None;
}

MciError ParseMciCommand(std::string_view command, MciWords& out) {
  out = MciWords{};
  // The limit counts a terminating zero, so 1023 bytes is the longest command accepted.
  if (command.size() >= kMciCommandBytes) return MciError::ParamOverflow;
  std::vector<std::string> words;
  size_t verbEnd = command.size();
  size_t at = 0;
  while (at < command.size()) {
    unsigned char c = static_cast<unsigned char>(command[at]);
    // Any byte up to the space, control bytes included, separates words.
    if (c <= ' ') {
      ++at;
      continue;
    }
    std::string word;
    // A quote opens a quoted word only at the start of a word. With `"a b"c`, the words are "a b"
    // and "c".
    if (c == '"') {
      size_t close = command.find('"', at + 1);
      if (close == std::string_view::npos) return MciError::NoClosingQuote;
      word.assign(command.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      size_t end = at;
      while (end < command.size() && static_cast<unsigned char>(command[end]) > ' ') ++end;
      word.assign(command.substr(at, end - at));
      at = end;
    }
    words.push_back(std::move(word));
    // `verbEnd` is set after the first word only, so `afterVerb` keeps the rest's spacing and
    // quotes as written.
    if (words.size() == 1) verbEnd = at;
  }
  if (words.empty()) return MciError::MissingCommandString;
  out.verb = MciUpper(words[0]);
  std::string_view after = command.substr(verbEnd);
  while (!after.empty() && static_cast<unsigned char>(after.front()) <= ' ') after.remove_prefix(1);
  while (!after.empty() && static_cast<unsigned char>(after.back()) <= ' ') after.remove_suffix(1);
  out.afterVerb.assign(after);
  // An empty quoted name ("") counts as a missing device name.
  if (words.size() < 2 || words[1].empty()) return MciError::MissingDeviceName;
  out.device = std::move(words[1]);
  out.words.assign(std::make_move_iterator(words.begin() + 2),
                   std::make_move_iterator(words.end()));
  return MciError::None;
}

}  // namespace host::media
