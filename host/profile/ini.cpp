// A small ini reader; the file is read again at every call so that edits are seen at once.
#include "host/profile/ini.h"

#include <fstream>
#include <sstream>

#include "base/bytes.h"

namespace host::profile {
namespace {

// Lengths must match, then each byte is compared after base::UpperByte, so "main" and "MAIN" are
// equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (base::UpperByte(static_cast<unsigned char>(a[i])) !=
        base::UpperByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadString(const std::string& hostPath, std::string_view section,
                                      std::string_view key) {
  std::ifstream file(hostPath, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string content = buffer.str();

  bool inSection = false;
  size_t start = 0;
  // Lines are split at '\n' and the last line need not end with one; start moves past the newline
  // before any skip.
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line = base::TrimView(std::string_view(content).substr(start, end - start));
    start = end + 1;
    // A line is a comment only when ';' comes first after trimming.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header with no ']' takes the rest of the line as its name: "[Main]" gives close 5 and
      // substr(1, 4), "Main"; "[Main" gives "Main" too.
      std::string_view name =
          line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
      // Every header sets inSection anew, so a later section with the same name is searched again.
      inSection = EqualNoCase(base::TrimView(name), section);
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The first matching key wins, even if it repeats later.
    if (!EqualNoCase(base::TrimView(line.substr(0, equals)), key)) continue;
    std::string_view value = base::TrimView(line.substr(equals + 1));
    // Quotes go only when both ends carry the same kind: "'x'" gives x, "\"x'" stays as it is.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    // The cut comes after quote removal.
    if (value.size() > 255) value = value.substr(0, 255);
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace host::profile
