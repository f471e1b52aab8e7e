// The clipboard as Windows-1252 text, over the host's clipboard in UTF-8.
#include <algorithm>
#include <cstring>

#include "base/cp1252.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {

void ClipboardPutText(std::string_view text) {
  ScreenOpen();
  // The text is stored as a zero-terminated string, so it ends at its first zero byte.
  text = text.substr(0, text.find('\0'));
  State().clipboard->Put(base::Cp1252ToUtf8(text));
}

std::string ClipboardGetText() {
  ScreenOpen();
  std::string text;
  if (!State().clipboard->Get(text)) return {};
  text = base::Utf8ToCp1252(text);
  return text.substr(0, text.find('\0'));
}

void ClipboardGetText(char* buffer, size_t capacity) {
  if (capacity == 0) return;
  std::string text = ClipboardGetText();
  size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace screen
