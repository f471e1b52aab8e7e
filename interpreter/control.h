// Block searches of the control-flow commands, answered from the program index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/state.h"

namespace interpreter {

// The nesting of one-line SE commands: each runs one level deeper, and a line that would
// go past 200 levels fails. The level is counted down however the line ends, a closed
// window included.
class OneLineNesting {
 public:
  static bool Full() { return State().oneLineDepth >= 200; }
  OneLineNesting() : depth_(State().oneLineDepth) { ++depth_; }
  ~OneLineNesting() { --depth_; }
  OneLineNesting(const OneLineNesting&) = delete;
  OneLineNesting& operator=(const OneLineNesting&) = delete;

 private:
  int& depth_;
};

enum class BlockName : uint8_t { Se, Enquanto, Repete };
enum class RepeatMode : uint8_t { First, Continue };

// A line trimmed, upper-cased, with every run of spaces reduced to one.
std::string NormalisedLine(std::string_view line);

// Fills the block-search tables of the index from lines 1..lineCount of the store.
void BuildBlockIndex(ProgramIndex& index, const std::vector<std::string>& store, int32_t lineCount);

// From the false block SE on currentLine: moves currentLine as the skip rules say.
void SkipFalseBlock();
// Moves currentLine to the first line below it that is "FIM " plus the block's name, or
// past the end.
void SkipToEnd(BlockName name);
// The nearest line above `line` whose first word is ENQUANTO (or REPETE); 0 when none.
int32_t LoopHeadAbove(BlockName name, int32_t line);
// The counting part of REPETE, on the text after the word REPETE.
bool RepeatStep(RepeatMode mode, std::string_view argument);

}  // namespace interpreter
