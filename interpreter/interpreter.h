// The interpreter's entry operations: setting up, loading, running and executing lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

void ScriptSetup(std::string_view programName);
void ScriptAddLine(std::string_view text, int32_t lineNumber);
void ScriptReset();
void ScriptRun();

struct RunResult {
  int code = 0;  // 0 ended normally, 1 ended by a failed command
  int32_t line = 0;
};
RunResult ScriptRunLoop();

// Where a line handed to ScriptExecuteLine comes from: the program itself, or the tail of
// a one-line SE or the text of CMD, which may not open or close a block.
enum class LineSource : uint8_t { Program, OneLine };
bool ScriptExecuteLine(std::string_view line, LineSource source);
bool ScriptDispatch(std::string_view word, std::string_view argument);
bool ScriptFindLabel(std::string_view name);
// Builds the program index when lines were added since it was last built.
void ScriptEnsureIndex();
void ScriptMessage(std::string_view key, int lineBreaks);

// The command-line parameters offered to the script (SEJA ... PARAMS).
void ScriptSetParams(std::vector<std::string> params);

// A script file's bytes as Windows-1252 text: a file that starts with the UTF-8 byte-order
// mark, or that is valid UTF-8 holding at least one multi-byte sequence, is converted
// (characters Windows-1252 cannot show become "?"); any other file is Windows-1252 already.
std::string ScriptTextToCp1252(std::string_view bytes);

// Splits a script file's bytes into lines (LF ends a line, a CR before it is dropped).
std::vector<std::string> SplitScriptLines(std::string_view bytes);

// Puts the interpreter back to its state at program start, the program store and the
// channels included; the limits a fuzz target sets (command filter, value size, step
// budget) and the switch that compiles lines are kept.
void InterpreterReset();

}  // namespace interpreter
