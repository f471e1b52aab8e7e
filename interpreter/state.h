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
#include "interpreter/instruction.h"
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

// What the false-block skip knows about a line that begins with "SE ": whether its
// condition, read on the normalised line, ends with nothing left (a block SE).
enum class SeVerdict : uint8_t { Unknown, Block, NotBlock };

struct SeCandidate {
  std::string condition;  // the normalised line after "SE "
  SeVerdict verdict = SeVerdict::Unknown;
};

// Lookups over the program store, built when a run starts and again whenever lines were
// stored since: the store does not change while a run goes on. Every per-line table has
// entries 0..lineCount + 1; "none" is lineCount + 1 for forward searches and 0 for
// backward ones. The stored instructions take their jumps from here (LinkProgram).
struct ProgramIndex {
  bool built = false;
  std::unordered_map<std::string, int32_t> labels;  // upper-cased raw name -> first line
  // The first line after n whose normalised text is "FIM SE", "FIM ENQUANTO", "FIM REPETE".
  std::vector<int32_t> nextFimSe, nextFimEnquanto, nextFimRepete;
  // The first line after n that ends a false-block skip: "FIM SE", "SENAO" or "SENÃO".
  std::vector<int32_t> nextSkipStop;
  // The nearest line before n whose first word is ENQUANTO or REPETE.
  std::vector<int32_t> prevEnquanto, prevRepete;
  // Whether a line between a false SE and its stop is a block SE depends on its condition,
  // read on the normalised line, with the run's variables and lists: what the skip still
  // needs is kept here. Lines beginning with "SE " have their slot in seCandidates (-1 for
  // other lines). seVisit[n] leads (with path compression) to the first line at or after n
  // that the skip must still look at: an SE line whose verdict is not known for good, or a
  // block SE; lines known not to be block SEs are stepped over. seUnsettled leads likewise
  // to the first SE line whose verdict is not known for good: once the skip has met a block
  // SE, only those still need reading (their reading enters names).
  std::vector<int32_t> seSlot;
  std::vector<SeCandidate> seCandidates;
  std::vector<int32_t> seVisit;
  std::vector<int32_t> seUnsettled;
};

struct IntegerForm {
  int32_t value = 0;
  bool valid = false;
  bool stale = false;  // the text is still to be written from `value`
};

struct TimeOrigin {
  int32_t hundredths = 0;  // since midnight
  int weekday = 0;         // 0 = Sunday
};

struct InterpreterState {
  std::vector<std::string> programStore{1};  // index 1..lineCount; [0] unused
  std::vector<Instruction> program{1};       // each stored line compiled; [0] unused
  uint64_t programGeneration = 0;            // counts the lines stored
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
  // A variable's value as an integer, beside its text, as the compiled arithmetic writes
  // it: while valid, the text is exactly that integer's decimal form, so the instructions
  // read and count it without reading the text; the text itself is written out only when
  // it is read (VariableValue), so a counter stepped in a loop is never written in
  // decimal until someone looks. Every other write goes through Variable(), which drops it.
  std::array<IntegerForm, kVariableSlots> integerForms;
  std::vector<std::string> variableNames;
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> variableCodes;
  // The variable names the compiled lines mention, each once (upper-cased): a symbol is
  // its position here. symbolCodes gives a symbol's variable code once a running line has
  // entered the name into the name table, 0 before; emptied with the name table.
  std::vector<std::string> symbolNames;
  std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> symbolIds;
  std::vector<int16_t> symbolCodes;
  // Texts run as lines (CMD's values), compiled once each.
  std::unordered_map<std::string, std::shared_ptr<const Instruction>, TextHash, std::equal_to<>>
      keptTexts;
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
  // Off: every stored line stays text and its handler reads it each time, as a check of
  // the compiled form against the readers.
  bool compileLines = true;
  // When set, only words it accepts are dispatched; fuzz targets keep commands that touch
  // files, programs or the network away from arbitrary input.
  bool (*commandFilter)(std::string_view upperWord) = nullptr;
  // MEMORIA: what the player keeps between runs.
  MemoryState memory;
};

// The single instance, made at program start.
extern InterpreterState theState;
inline InterpreterState& State() {
  return theState;
}

}  // namespace interpreter
