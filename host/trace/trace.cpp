// The event trace file, opened on first use and flushed after every line.
#include "host/trace/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/cp1252.h"

namespace host::trace {
namespace {

// opened records that ORVALO_TRACE has already been looked at, so an unset, empty or unwritable
// path is checked once rather than on every line; file stays null then, which turns tracing off.
struct State {
  bool opened = false;
  std::FILE* file = nullptr;
};

State state;

std::FILE* File() {
  if (!state.opened) {
    state.opened = true;
    const char* path = std::getenv("ORVALO_TRACE");
    if (path != nullptr && *path != '\0') {
      state.file = std::fopen(path, "wb");
      if (state.file == nullptr) std::fprintf(stderr, "ORVALO_TRACE: cannot write %s\n", path);
    }
  }
  // Null both when no path is set and when opening failed; callers treat either as tracing off.
  return state.file;
}

}  // namespace

bool Enabled() {
  return File() != nullptr;
}

void WriteUtf8(std::string_view line) {
  std::FILE* file = File();
  if (file == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

void Write(std::string_view kind, std::string_view text) {
  // Checked before building the line so no conversion is done while tracing is off.
  if (File() == nullptr) return;
  std::string line(kind);
  if (!text.empty()) {
    line += ' ';
    line += base::Cp1252ToUtf8(text);
  }
  WriteUtf8(line);
}

void Close() {
  if (state.file != nullptr) std::fclose(state.file);
  state.file = nullptr;
  // opened stays true so File() never reopens after Close; Reset clears it, making the next call
  // read the variable again.
  state.opened = true;
}

void Reset() {
  Close();
  state = State{};
}

}  // namespace host::trace
