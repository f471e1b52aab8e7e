// Script text to host path and back.
#include "host/fs/path.h"

#include "base/cp1252.h"
#include "host/system/paths.h"

namespace host::fs {

std::string ToHostPath(std::string_view text) {
  std::string path;
  if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\')) {
    path = host::system::HomeFolder();
    text.remove_prefix(1);
  }
  if (base::IsMultiByteUtf8(text))
    path += text;
  else
    path += base::Cp1252ToUtf8(text);
  return path;
}

std::string FromHostPath(std::string_view hostPath) { return base::Utf8ToCp1252(hostPath); }

}  // namespace host::fs
