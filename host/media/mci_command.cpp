// Cutting MCI command strings into words.
#include "host/media/mci_command.h"

namespace host::media {

std::string MciUpper(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ParseMciNumber(std::string_view word, int64_t& value) {
  if (word.empty() || word.size() > 9) return false;
  int64_t result = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

MciError ParseMciCommand(std::string_view command, MciWords& out) {
  out = MciWords{};
  if (command.size() >= kMciCommandBytes) return MciError::ParamOverflow;
  std::vector<std::string> words;
  size_t verbEnd = command.size();
  size_t at = 0;
  while (at < command.size()) {
    unsigned char c = static_cast<unsigned char>(command[at]);
    if (c <= ' ') {
      ++at;
      continue;
    }
    std::string word;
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
    if (words.size() == 1) verbEnd = at;
  }
  if (words.empty()) return MciError::MissingCommandString;
  out.verb = MciUpper(words[0]);
  std::string_view after = command.substr(verbEnd);
  while (!after.empty() && static_cast<unsigned char>(after.front()) <= ' ') after.remove_prefix(1);
  while (!after.empty() && static_cast<unsigned char>(after.back()) <= ' ') after.remove_suffix(1);
  out.afterVerb.assign(after);
  if (words.size() < 2 || words[1].empty()) return MciError::MissingDeviceName;
  out.device = std::move(words[1]);
  out.words.assign(std::make_move_iterator(words.begin() + 2),
                   std::make_move_iterator(words.end()));
  return MciError::None;
}

}  // namespace host::media
