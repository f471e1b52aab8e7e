// The compiler: each line read once into an instruction, and the instructions run.
//
// A line is compiled when it is stored, and a text made at run time (the value CMD runs)
// when it first runs. Compiling has no effect on the run: the names a line mentions are
// entered into the variable-name table only when a running instruction reaches them, in
// the order the readers would. A line whose reading an instruction cannot keep exactly
// stays text (Op::Text) and its handler reads it each time; so does an instruction that
// meets at run time what its form did not foresee (a variable in an expression that does
// not hold an integer, a division by zero, a full name table, a call stack at its limit):
// it hands the whole line to its handler before it has changed anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/instruction.h"

namespace interpreter {

// Compiles one line as the run loop would cut it.
Instruction CompileLine(std::string_view line);

// Fills in the jumps of the stored instructions from the program index (block ends, loop
// heads, label lines), once the whole program is known.
void LinkProgram();

// The run loop: runs the stored instructions from currentLine on until the run ends (the
// last line, TERMINA, a failed command, the step budget); `buildIndex` is called whenever
// lines were stored since the program index was built.
void RunStoredLines(void (*buildIndex)());

// Runs a command instruction of the program: the trace, the command filter, then the
// instruction or its handler. Returns success.
bool ExecuteInstruction(const Instruction& instruction);

// Runs a line held in a text (the value of CMD) as a one-line command, or a program line
// given as text; compiled once and kept by its text.
bool ExecuteTextLine(std::string_view line, bool oneLine);

// How many stored command lines run compiled and how many stay text.
struct CompileStatistics {
  int32_t compiled = 0;
  int32_t text = 0;
};
CompileStatistics ProgramCompileStatistics();

// SEJA's built-in values and functions, shared by its handler and the compiler.
bool IsSejaBuiltInWord(std::string_view upper);
// The function whose word (with its trailing space) begins `upper`: its number, the
// word's length and how many operands it takes; -1 when none.
int SejaFunctionOf(std::string_view upper, size_t& wordLength, int& operands);
bool SejaFunctionValue(int function, std::string_view a, std::string_view b, std::string& value);

}  // namespace interpreter
