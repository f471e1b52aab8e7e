// Fuzz target: a script file's bytes as the loader meets them (Windows-1252, UTF-8 with
// or without the byte-order mark, or a mix), split into lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp1252.h"
#include "interpreter/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text = interpreter::ScriptTextToCp1252(input);
  // Decoding never makes text longer than the bytes it came from.
  if (text.size() > input.size()) std::abort();
  std::vector<std::string> lines = interpreter::SplitScriptLines(text);
  size_t total = 0;
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) std::abort();
    total += line.size();
  }
  if (total > text.size()) std::abort();
  // Windows-1252 text survives the trip through UTF-8 byte for byte.
  if (base::Utf8ToCp1252(base::Cp1252ToUtf8(input)) != input) std::abort();
  std::string exact;
  if (base::Utf8ToCp1252Exact(input, exact) && base::Cp1252ToUtf8(exact) != input) std::abort();
  return 0;
}
