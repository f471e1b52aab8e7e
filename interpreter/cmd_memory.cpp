// MEMORIA: settings and long items' positions kept between runs of the player.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/bytes.h"
#include "host/clock/clock.h"
#include "host/fs/files.h"
#include "host/media/mci.h"
#include "host/system/paths.h"
#include "interpreter/commands.h"
#include "interpreter/memory.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "screen/config.h"

namespace interpreter {
namespace {

// Must be the exact first line of the state file. Any other first line makes MemoryParse reject
// the whole file.
constexpr std::string_view kHeader = "tocalume-estado 1";
// MemoryNote writes the file at most once per interval. MemoryFlush ignores this limit.
constexpr uint64_t kSaveEveryMs = 2000;
// A position this close to either end is no place to come back to.
constexpr int64_t kEndMarginMs = 1000;

MemoryState& Memory() {
  return State().memory;
}

// The file is line based, so a text holding CR or LF is never written.
bool Storable(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

// XDG_STATE_HOME is used only when it is an absolute path. With "/x" the file is
// "/x/tocalume/estado". Otherwise the file goes under the home folder's .local/state.
std::string StateFile() {
  const char* home = std::getenv("XDG_STATE_HOME");
  std::string folder = home != nullptr && home[0] == '/'
                           ? std::string(home)
                           : host::system::HomeFolder() + "/.local/state";
  return folder + "/tocalume/estado";
}

// Runs once, on the first MEMORIA. The setting defaults to SIM. A first letter of N or 0, as in
// "nao" or "0", turns memory off, and an empty setting counts as on.
void Start() {
  MemoryState& memory = Memory();
  if (memory.started) return;
  memory.started = true;
  std::string setting = screen::ConfigReadRawOr("TOCALUME", "MEMORIA", "SIM");
  unsigned char first =
      setting.empty() ? 'S' : base::UpperByte(static_cast<unsigned char>(setting[0]));
  memory.on = first != 'N' && first != '0';
  if (!memory.on) return;
  memory.path = StateFile();
  std::string text;
  // The read is capped at 1 MiB. When it fails, memory starts empty and nothing is reported.
  if (host::fs::ReadWholeFile(memory.path, text, size_t{1} << 20) != host::fs::kIoOk) return;
  // A damaged file is reported but not changed here. written stays empty, so the next Save
  // replaces the file.
  if (!MemoryParse(text, memory)) {
    std::fprintf(stderr, "memoria: %s is damaged; what it held is forgotten\n",
                 memory.path.c_str());
    return;
  }
  // Holding the file's text lets Save skip a write whose content is unchanged.
  memory.written = text;
}

// The values come in the same order as bindings, which is the pairing MemoryFileText relies on by
// index.
std::vector<std::string> BoundValues() {
  std::vector<std::string> values;
  for (const auto& [name, code] : Memory().bindings) values.push_back(Variable(code));
  return values;
}

// lastSaveMs is set even when nothing is written, so the next attempt waits a full interval. A
// failed write is reported only the first time.
void Save() {
  MemoryState& memory = Memory();
  memory.lastSaveMs = host::clock::MonotonicMs();
  std::string text = MemoryFileText(memory, BoundValues());
  if (text == memory.written) return;
  if (host::fs::ReplaceFileAtomically(memory.path, text) != host::fs::kIoOk) {
    if (!memory.writeFailed)
      std::fprintf(stderr, "memoria: cannot write %s\n", memory.path.c_str());
    memory.writeFailed = true;
    return;
  }
  memory.written = std::move(text);
}

// Notes where the followed item is now.
void FollowPosition() {
  MemoryState& memory = Memory();
  if (memory.alias.empty() || memory.lengthMs < kMemoryMinimumLengthMs) return;
  host::media::MciDeviceView view;
  if (!host::media::MciViewDevice(memory.alias, view) || view.target != memory.item) return;
  auto& positions = memory.positions;
  auto found = std::find_if(positions.begin(), positions.end(),
                            [&](const MemoryState::Position& p) { return p.item == memory.item; });
  bool keep = view.positionMs >= kEndMarginMs && view.positionMs < memory.lengthMs - kEndMarginMs;
  if (found != positions.end()) {
    // An unchanged position returns early. A changed one is removed and appended, so the most
    // recent item ends up last.
    if (keep && found->ms == view.positionMs) return;
    positions.erase(found);
  }
  if (!keep || !Storable(memory.item)) return;
  positions.push_back({memory.item, view.positionMs, memory.lengthMs});
  // Only the last kMemoryItems entries are kept, which drops the oldest.
  if (positions.size() > kMemoryItems)
    positions.erase(positions.begin(), positions.end() - kMemoryItems);
}

// Accepts at most 15 digits and no sign, so the value stays below 10^15 and cannot overflow
// int64_t.
bool ReadInteger64(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 15) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Writes the header, then one "v name=value" line per binding whose value is storable, then "p ms
// length item" lines. A binding "vol" holding "7" gives "v vol=7".
std::string MemoryFileText(const MemoryState& memory, const std::vector<std::string>& values) {
  std::string text(kHeader);
  text += '\n';
  for (size_t i = 0; i < memory.bindings.size() && i < values.size(); ++i) {
    if (!Storable(values[i])) continue;
    text += "v " + memory.bindings[i].first + "=" + values[i] + "\n";
  }
  for (const MemoryState::Position& p : memory.positions)
    text += "p " + std::to_string(p.ms) + " " + std::to_string(p.lengthMs) + " " + p.item + "\n";
  return text;
}

// Parses into locals and assigns them only on success, so a rejected file leaves memory untouched.
// Every line must end in '\n', and empty text fails because no header was seen.
bool MemoryParse(std::string_view text, MemoryState& memory) {
  std::map<std::string, std::string> values;
  std::vector<MemoryState::Position> positions;
  bool first = true;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kHeader) return false;
      first = false;
    } else if (line.substr(0, 2) == "v ") {
      size_t equals = line.find('=');
      // A name ends at the first '='. equals == 2 means an empty name. A repeated name takes its
      // last value.
      if (equals == std::string_view::npos || equals == 2) return false;
      values[std::string(line.substr(2, equals - 2))] = std::string(line.substr(equals + 1));
    } else if (line.substr(0, 2) == "p ") {
      line.remove_prefix(2);
      size_t space1 = line.find(' ');
      size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
      MemoryState::Position p;
      if (space2 == std::string_view::npos || !ReadInteger64(line.substr(0, space1), p.ms) ||
          !ReadInteger64(line.substr(space1 + 1, space2 - space1 - 1), p.lengthMs) ||
          space2 + 1 >= line.size() || p.ms >= p.lengthMs)
        return false;
      p.item = std::string(line.substr(space2 + 1));
      positions.push_back(std::move(p));
    } else {
      return false;
    }
  }
  if (first) return false;
  // As when following positions, only the last kMemoryItems entries are kept.
  if (positions.size() > kMemoryItems)
    positions.erase(positions.begin(), positions.end() - kMemoryItems);
  memory.values = std::move(values);
  memory.positions = std::move(positions);
  return true;
}

// CmdMci calls this after each command. It follows the current position and saves once
// kSaveEveryMs has passed since the last attempt.
void MemoryNote() {
  MemoryState& memory = Memory();
  if (!memory.started || !memory.on) return;
  FollowPosition();
  if (host::clock::MonotonicMs() - memory.lastSaveMs >= kSaveEveryMs) Save();
}

// Unlike MemoryNote, this saves at once, whatever the interval.
void MemoryFlush() {
  MemoryState& memory = Memory();
  if (!memory.started || !memory.on) return;
  FollowPosition();
  Save();
}

// MEMORIA GUARDA "name" var: var takes the value kept under name, when there is one, and
// from now on its value is kept under name.
// MEMORIA POSICAO "alias" length var: the item the device alias has just opened, of that
// length in milliseconds; var takes the position where it was left (0 when none), and
// the position is followed from now on.  With [TOCALUME] MEMORIA=NAO neither keeps
// anything: the variable stays as it is, or becomes 0.
bool CmdMemoria(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  bool keep = base::StartsWithUpper(rest, "GUARDA ");
  bool position = base::StartsWithUpper(rest, "POSICAO ");
  if (!keep && !position) return false;
  // 7 and 8 are the lengths of "GUARDA " and "POSICAO ".
  rest.remove_prefix(keep ? 7 : 8);
  // Start runs before the operands are read, so memory.on is known for both forms.
  Start();
  MemoryState& memory = Memory();
  std::string name;
  std::string lengthText;
  int code = 0;
  if (!ReadOperand(rest, name)) return false;
  if (position && !ReadOperand(rest, lengthText)) return false;
  if (!ReadTarget(rest, code) || !base::TrimView(rest).empty()) return false;
  if (keep) {
    // An unusable name is ignored, yet the command succeeds. '=' is refused because the file's v
    // lines end the name at the first '='.
    if (!memory.on || name.empty() || !Storable(name) || name.find('=') != std::string::npos)
      return true;
    auto found = memory.values.find(name);
    // The stored value is given to the variable before the binding is made, so the kept value is
    // what the script sees first.
    if (found != memory.values.end()) Variable(code) = found->second;
    auto bound = std::find_if(memory.bindings.begin(), memory.bindings.end(),
                              [&](const auto& binding) { return binding.first == name; });
    // Binding a name again moves it to the new variable instead of adding a second entry.
    if (bound != memory.bindings.end())
      bound->second = code;
    else
      memory.bindings.emplace_back(name, code);
    return true;
  }
  Variable(code) = "0";
  if (!memory.on) return true;
  int32_t length = 0;
  host::media::MciDeviceView view;
  // The alias is cleared first, so a bad length or an unknown device stops following the previous
  // item.
  memory.alias.clear();
  if (!ToInteger(lengthText, length) || !host::media::MciViewDevice(name, view)) return true;
  memory.alias = name;
  memory.item = view.target;
  memory.lengthMs = length;
  if (length < kMemoryMinimumLengthMs) return true;
  // Any stored position of that item that is below the given length is used, and the last such
  // entry wins.
  for (const MemoryState::Position& p : memory.positions)
    if (p.item == view.target && p.ms < length) Variable(code) = std::to_string(p.ms);
  return true;
}

}  // namespace interpreter
