// The clipboard facility: plain text shared with other programs, or kept in the process
// when no system clipboard is reachable.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace host::clipboard {

// Texts are UTF-8 at this border.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual const char* Name() const = 0;
  // False when the clipboard cannot be opened.
  virtual bool Put(std::string_view text) = 0;
  // False when the clipboard cannot be opened; an empty text when it holds none.
  virtual bool Get(std::string& text) = 0;
};

enum class Kind { InProcess, System };

// The system clipboard (through SDL, which needs a display) when asked for and reachable,
// else one kept in this process.
std::unique_ptr<Clipboard> CreateClipboard(Kind kind);

}  // namespace host::clipboard
