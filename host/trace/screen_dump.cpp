// The screen dump of ORVALO_SCREEN, written beside the event trace.
#include "host/trace/screen_dump.h"

#include <cstdio>
#include <cstdlib>

#include "base/cp1252.h"
#include "host/fs/files.h"

namespace host::trace {

void DumpScreen(const std::vector<std::string>& rows) {
  const char* path = std::getenv("ORVALO_SCREEN");
  if (path == nullptr || *path == '\0') return;
  std::string text;
  for (const std::string& row : rows) {
    text += base::Cp1252ToUtf8(row);
    text += '\n';
  }
  if (host::fs::WriteWholeFile(path, text) != host::fs::kIoOk)
    std::fprintf(stderr, "ORVALO_SCREEN: cannot write %s\n", path);
}

}  // namespace host::trace
