// The program store, the run loop, cutting lines into command words, dispatch, labels,
// the end-of-run messages and DEBUG.
#include <algorithm>
#include <cstdio>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "console/console.h"
#include "interpreter/commands.h"
#include "interpreter/compiler.h"
#include "interpreter/control.h"
#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {

InterpreterState theState;

namespace {

InterpreterState& state = theState;

void BuildIndex() {
  ProgramIndex& index = state.index;
  index = ProgramIndex{};
  for (int32_t n = 1; n <= state.lineCount; ++n) {
    const std::string& raw = state.programStore[static_cast<size_t>(n)];
    // Only a line whose raw first byte is "@" can be found; its name keeps trailing spaces.
    if (!raw.empty() && raw[0] == '@')
      index.labels.emplace(base::UpperLatin1(std::string_view(raw).substr(1)), n);
  }
  BuildBlockIndex(index, state.programStore, state.lineCount);
  index.built = true;
  LinkProgram();
}

// The trace is spoken before the handler check and the filter, so unknown or filtered words are
// traced too. A word the filter rejects fails without any complaint being written, while an
// unknown word goes to InvalidCommand.
bool Dispatch(const std::string& word, Handler handler, std::string_view trimmedArgument) {
  if (state.debugTrace) {
    std::string traceLine = word;
    traceLine += ' ';
    traceLine += trimmedArgument;
    speech::WriteLineSpeak(traceLine);
  }
  if (handler == nullptr) return InvalidCommand(word);
  if (state.commandFilter != nullptr && !state.commandFilter(word)) return false;
  return handler(trimmedArgument);
}

}  // namespace

void ScriptSetup(std::string_view programName) {
  state.programName = std::string(programName);
  std::string folder = screen::ConfigRead("ROTEIRAL", "DIRROTEIRAL");
  speech::SpeechStart(0, folder);
  screen::ScreenClear();
  screen::ScreenSetTitle("ROTEIRAL");
  screen::ScreenSetTitle(programName);
}

void ScriptAddLine(std::string_view text, int32_t lineNumber) {
  if (lineNumber < 1 || lineNumber > kMaxLines) return;
  if (state.programStore.size() <= static_cast<size_t>(lineNumber))
    state.programStore.resize(static_cast<size_t>(lineNumber) + 1);
  if (state.program.size() <= static_cast<size_t>(lineNumber))
    state.program.resize(static_cast<size_t>(lineNumber) + 1);
  state.programStore[static_cast<size_t>(lineNumber)] = std::string(text);
  state.program[static_cast<size_t>(lineNumber)] = CompileLine(text);
  state.lineCount = lineNumber;
  ++state.programGeneration;
  state.index.built = false;
}

void ScriptReset() {
  state.currentLine = 1;
  state.errorFlag = false;
  state.commandWord.clear();
  state.callDepth = 0;
  state.ioStatus = 0;
  state.variableNames.clear();
  state.variableCodes.clear();
  // Symbol codes point into the name table just cleared, so they go back to 0 ("not entered") with
  // it.
  std::fill(state.symbolCodes.begin(), state.symbolCodes.end(), 0);
  state.index.built = false;  // verdicts kept by the index assume the names stay entered
  ChannelsReset();
  state.tlsRequested = false;
  for (std::string& variable : state.variables) variable.clear();
  state.integerForms = {};
  for (auto& list : state.lists) list.reset();
  screen::PauseMs(1);
  int year, month, day, weekday, hour, minute, second, hundredths;
  screen::TodayDate(year, month, day, weekday);
  screen::NowTime(hour, minute, second, hundredths);
  state.timeOrigin.weekday = weekday;
  // Time of day in hundredths since midnight: 01:02:03.04 gives 360000 + 12000 + 300 + 4 = 372304.
  state.timeOrigin.hundredths = hour * 360000 + minute * 6000 + second * 100 + hundredths;
}

RunResult ScriptRunLoop() {
  state.currentLine = 1;
  state.errorFlag = false;
  state.stopFlag = false;
  state.commandWord.clear();
  state.callDepth = 0;
  state.ioStatus = 0;
  // BuildIndex is handed over rather than called here, so RunStoredLines decides when the index is
  // built.
  RunStoredLines(BuildIndex);
  RunResult result;
  result.code = state.errorFlag ? 1 : 0;
  result.line = state.currentLine;
  state.lineCount = 0;
  state.index.built = false;
  return result;
}

void ScriptRun() {
  RunResult result = ScriptRunLoop();
  if (result.code == 0) {
    if (!state.quietEnd) ScriptMessage("SCFIM", 1);
    return;
  }
  // The author of the script sees the cause on standard error, as a compiler would say
  // it, and the process ends with status 1 however the window is then closed.
  screen::ScreenSetExitStatus(1);
  std::string text;
  // The line is shown only when result.line lies inside the store. Otherwise the message ends
  // after "name:line: ", for example "jogo.txt:12: " with no text.
  if (result.line >= 1 && static_cast<size_t>(result.line) < state.programStore.size())
    text = base::Cp1252ToUtf8(base::TrimView(state.programStore[static_cast<size_t>(result.line)]));
  std::fprintf(stderr, "%s:%d: %s\n", base::Cp1252ToUtf8(state.programName).c_str(),
               static_cast<int>(result.line), text.c_str());
  screen::ScreenShow(host::display::ShowCommand::Restore);
  ScriptMessage("SCERREXE", 0);
  speech::WriteSpeakNumber(result.line);
  screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
  speech::SpeechWaitWhileBusy();
  screen::ScreenReadLineText();
}

bool ScriptExecuteLine(std::string_view line, LineSource source) {
  // OneLine marks the text as a single command (an SE tail or a CMD value) rather than a stored
  // line.
  return ExecuteTextLine(line, source == LineSource::OneLine);
}

bool ScriptDispatch(std::string_view word, std::string_view argument) {
  // An empty word fails without dispatch, trace or complaint.
  if (word.empty()) return false;
  std::string upper = base::UpperLatin1(word);
  return Dispatch(upper, FindHandler(upper), base::TrimView(argument));
}

void ScriptEnsureIndex() {
  if (!state.index.built) BuildIndex();
}

bool ScriptFindLabel(std::string_view name) {
  ScriptEnsureIndex();
  // Only the name is upper-cased. Stored keys keep trailing spaces, so "FIM" does not find a line
  // written "@fim ". When the label is not found, currentLine stays as it was.
  auto found = state.index.labels.find(base::UpperLatin1(name));
  if (found == state.index.labels.end()) return false;
  state.currentLine = found->second;
  return true;
}

void ScriptMessage(std::string_view key, int lineBreaks) {
  std::string_view text;
  if (key == "SCFIM")
    text = "Fim do script";
  else if (key == "SCERREXE")
    text = "Erro de execu\xE7\xE3o na linha ";
  screen::ScreenWrite(text);
  screen::ScreenFlush();
  for (int i = 0; i < lineBreaks; ++i) screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
  if (speech::SoundNameExists(key))
    speech::PlaySoundName(key);
  else
    speech::Speak(text);
}

void ScriptSetParams(std::vector<std::string> params) {
  state.params = std::move(params);
}

std::string ScriptTextToCp1252(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A UTF-8 byte order mark is dropped and the rest converted. Without one, text is converted only
  // when it holds multi-byte UTF-8 sequences; otherwise it is taken to be Windows-1252 already and
  // kept as is.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    return base::Utf8ToCp1252(bytes.substr(kByteOrderMark.size()));
  if (base::IsMultiByteUtf8(bytes)) return base::Utf8ToCp1252(bytes);
  return std::string(bytes);
}

// Splits on LF and drops one trailing CR per line. "a\r\nb\n" gives {"a", "b"}: a final newline
// adds no empty line, but "a\n\nb" keeps the empty middle line. Empty input gives no lines.
std::vector<std::string> SplitScriptLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

void InterpreterReset() {
  // The whole state is replaced, including program, lists, memory and filter. ScriptReset then
  // sets the time origin again.
  state = InterpreterState{};
  ScriptReset();
}

bool CmdDebug(std::string_view argument) {
  // The argument arrives trimmed. "-" or any text starting with an upper-case N (such as "NAO")
  // turns tracing off. Anything else, including empty text or a lower-case "n", turns it on.
  if (argument == "-" || (!argument.empty() && argument[0] == 'N')) {
    state.debugTrace = false;
    speech::WriteLineSpeak("Debug desligado");
  } else {
    state.debugTrace = true;
    speech::WriteLineSpeak("Debug ligado");
  }
  return true;
}

}  // namespace interpreter
