// What the player keeps between runs: settings bound to script variables, and where
// each long item was left.  MEMORIA is the script's door to it; the file is
// $XDG_STATE_HOME/tocalume/estado (default ~/.local/state/tocalume/estado).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace interpreter {

struct MemoryState {
  bool started = false;
  bool on = false;
  std::string path;
  std::map<std::string, std::string> values;          // as read from the file
  std::vector<std::pair<std::string, int>> bindings;  // name, variable code
  struct Position {
    std::string item;  // the host path or address the device plays
    int64_t ms = 0;
    int64_t lengthMs = 0;
  };
  std::vector<Position> positions;  // oldest first
  // The device whose position is followed, and the item it was opened with.
  std::string alias;
  std::string item;
  int64_t lengthMs = 0;
  std::string written;  // the file's contents as last written or read
  uint64_t lastSaveMs = 0;
  bool writeFailed = false;  // said once on standard error
};

// Items at least this long have their position kept; at most kMemoryItems of them.
constexpr int64_t kMemoryMinimumLengthMs = 10 * 60 * 1000;
constexpr size_t kMemoryItems = 500;

// Follows the position of the item being played and, at most every two seconds, writes
// what changed.  The MCI command calls it.
void MemoryNote();
// Writes what changed now (the end of the run).
void MemoryFlush();

// The file's text for these contents, and the contents of a text; false when the text is
// damaged (then nothing of it is taken).
std::string MemoryFileText(const MemoryState& memory, const std::vector<std::string>& values);
bool MemoryParse(std::string_view text, MemoryState& memory);

}  // namespace interpreter
