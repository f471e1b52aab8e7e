// The interpreter's single state: program store, run fields, variables, channels, lists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "interpreter/channel.h"
#include "interpreter/file_search.h"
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

// A stored line cut once into its command word and argument, for the run loop.
struct CutLine {
  LineKind kind = LineKind::Blank;
  std::string word;      // upper-cased command word
  std::string argument;  // trimmed argument text
  Handler handler = nullptr;  // nullptr: not in the command table
};

// Lookups over the program store, built once per run: the store does not change while
// a run goes on.
struct ProgramIndex {
  bool built = false;
  std::vector<CutLine> lines;  // index 1..lineCount
  std::unordered_map<std::string, int32_t> labels;  // upper-cased raw name -> first line
};

struct TimeOrigin {
  int32_t hundredths = 0;  // since midnight
  int weekday = 0;         // 0 = Sunday
};

struct InterpreterState {
  std::vector<std::string> programStore{1};  // index 1..lineCount; [0] unused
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
  std::vector<std::string> variableNames;
  std::unordered_map<std::string, int> variableCodes;
  std::array<Channel, kChannels> channels;
  DirectorySearch search;
  std::array<std::unique_ptr<ScriptList>, kMaxLists> lists;
  bool midiOpen = false;
  std::vector<std::string> params;
  uint32_t randomSeed = 0;
  ProgramIndex index;
  // When set, only words it accepts are dispatched; fuzz targets keep commands that touch
  // files, programs or the network away from arbitrary input.
  bool (*commandFilter)(std::string_view upperWord) = nullptr;
};

InterpreterState& State();

}  // namespace interpreter
