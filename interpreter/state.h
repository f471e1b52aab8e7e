// The interpreter's single state: program store, run fields, variables, channels, lists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "interpreter/channel.h"
#include "interpreter/file_search.h"
#include "interpreter/memory.h"
#include "interpreter/script_list.h"

namespace interpreter {

constexpr int32_t kMaxLines = 500000;
constexpr int kCallDepth = 20;
constexpr int kFirstNamedCode = 91;
constexpr int kMaxNames = 101;
constexpr int kVariableSlots = kFirstNamedCode + kMaxNames;  // codes 0..191; 65..191 used
constexpr int kChannels = 10;
constexpr int kMaxLists = 20;

using Handler = bool (*)(std::string_view argument);

enum class LineKind : uint8_t { Blank, Comment, Label, Command };

// How a line's argument reads as a target variable and an integer operand, once a
// command (SOMA, REPETE) has read it that way successfully.
enum class PlainForm : uint8_t { Unknown, Literal, Variable, Other };

// What a FIM line closes, as its argument reads; kept on the line after the first reading.
enum class FimTarget : uint8_t { Unknown, Enquanto, Repete, Other };

// A stored line cut once into its command word and argument, for the run loop.
struct CutLine {
  std::string word;           // upper-cased command word
  std::string argument;       // trimmed argument text
  Handler handler = nullptr;  // nullptr: not in the command table
  int32_t plainOperand = 0;   // the literal's value, or the operand variable's code
  int32_t loopHead = 0;       // FIM ENQUANTO, FIM REPETE: the head line above; 0 when none
  int16_t plainTarget = 0;    // the target's code
  LineKind kind = LineKind::Blank;
  PlainForm plainForm = PlainForm::Unknown;
  FimTarget fimTarget = FimTarget::Unknown;
};

// What the false-block skip knows about a line that begins with "SE ": whether its
// condition, read on the normalised line, ends with nothing left (a block SE).
enum class SeVerdict : uint8_t { Unknown, Block, NotBlock };

struct SeCandidate {
  std::string condition;  // the normalised line after "SE "
  SeVerdict verdict = SeVerdict::Unknown;
};

// Lookups over the program store, built once per run: the store does not change while
// a run goes on. Every per-line table has entries 0..lineCount + 1; "none" is
// lineCount + 1 for forward searches and 0 for backward ones.
struct ProgramIndex {
  bool built = false;
  std::vector<CutLine> lines;                       // index 1..lineCount
  std::unordered_map<std::string, int32_t> labels;  // upper-cased raw name -> first line
  // The first line after n whose normalised text is "FIM SE", "FIM ENQUANTO", "FIM REPETE".
  std::vector<int32_t> nextFimSe, nextFimEnquanto, nextFimRepete;
  // The first line after n that ends a false-block skip: "FIM SE", "SENAO" or "SENÃO".
  std::vector<int32_t> nextSkipStop;
  // The nearest line before n whose first word is ENQUANTO or REPETE.
  std::vector<int32_t> prevEnquanto, prevRepete;
  // Lines beginning with "SE ": their slot in seCandidates, -1 for other lines.
  std::vector<int32_t> seSlot;
  std::vector<SeCandidate> seCandidates;
  // seVisit[n] leads (with path compression) to the first line at or after n that the
  // skip must still look at: an SE line whose verdict is not known for good, or a block
  // SE. Lines known not to be block SEs are stepped over. seUnsettled leads likewise to
  // the first SE line whose verdict is not known for good: once the skip has met a block
  // SE, only those still need reading.
  std::vector<int32_t> seVisit;
  std::vector<int32_t> seUnsettled;
};

struct TimeOrigin {
  int32_t hundredths = 0;  // since midnight
  int weekday = 0;         // 0 = Sunday
};

// A named-variable mention seen before: where its text lay and its code.
struct NameCacheEntry {
  const char* text = nullptr;
  uint8_t size = 0;
  char bytes[23] = {};
  int code = 0;
};

// A variable's value as an integer, kept by the counting commands (SOMA, REPETE) with
// the text they wrote: while valid, the text is exactly that number's decimal form, so
// counting needs no reading of the text. Every access through Variable() may change the
// text, so it drops the kept number.
struct KeptInteger {
  int32_t value = 0;
  bool valid = false;
};

struct InterpreterState {
  std::vector<std::string> programStore{1};  // index 1..lineCount; [0] unused
  std::string programName;                   // as ScriptSetup received it
  int32_t lineCount = 0;
  int32_t currentLine = 1;
  bool errorFlag = false;
  bool stopFlag = false;
  bool quietEnd = false;
  std::string commandWord;
  bool debugTrace = false;
  int32_t ioStatus = 0;
  TimeOrigin timeOrigin;
  std::array<int32_t, kCallDepth> callStack{};
  int callDepth = 0;
  std::array<std::string, kVariableSlots> variables;
  std::array<KeptInteger, kVariableSlots> keptIntegers;
  std::vector<std::string> variableNames;
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> variableCodes;
  std::array<NameCacheEntry, 256> nameCache;  // emptied with the name table
  std::array<Channel, kChannels> channels;
  DirectorySearch search;
  std::array<std::unique_ptr<ScriptList>, kMaxLists> lists;
  bool midiOpen = false;
  // The network commands: CONECTA SSL sets the switch and FECHA of a connection clears
  // it; ATIVASSL connects to the host and port of the last CONECTA that read them.
  bool tlsRequested = false;
  std::string lastHost;
  uint16_t lastPort = 0;
  // MENU EXECUTA starts here when the item variable does not hold a number.
  int32_t currentMenuItem = 1;
  std::vector<std::string> params;
  uint32_t randomSeed = 0;
  ProgramIndex index;
  // Counts the reads whose outcome depends on the run's state (variable values inside
  // expressions, list look-ups, a full name table); the false-block skip uses it to know
  // when a condition's verdict can be kept for the rest of the run.
  uint32_t volatileReads = 0;
  // Nesting of one-line commands (the tail of SE, the text of CMD) being executed.
  int oneLineDepth = 0;
  // The largest value CONCATENA and SUBSTITUI build; beyond it they fail.
  size_t maxValueBytes = size_t{64} << 20;
  // Lines a run may still execute before it stops as if by TERMINA; negative: no limit.
  // Fuzz targets bound their runs with it.
  int64_t stepBudget = -1;
  // When set, only words it accepts are dispatched; fuzz targets keep commands that touch
  // files, programs or the network away from arbitrary input.
  bool (*commandFilter)(std::string_view upperWord) = nullptr;
  // MEMORIA: what the player keeps between runs.
  MemoryState memory;
};

InterpreterState& State();

// The stored line being run, when `argument` is that line's own stored argument; nullptr
// for any other text (the tail of SE, a line held in a variable) and while the index is
// out of date. Only such a line may keep what its reading produced.
inline CutLine* RunningLineOf(std::string_view argument) {
  InterpreterState& state = State();
  if (!state.index.built || state.currentLine < 1 || state.currentLine > state.lineCount)
    return nullptr;
  CutLine& cut = state.index.lines[static_cast<size_t>(state.currentLine)];
  if (cut.argument.data() != argument.data() || cut.argument.size() != argument.size())
    return nullptr;
  return &cut;
}

}  // namespace interpreter
