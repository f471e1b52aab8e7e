// Control flow: SE, SENÃO, FIM, ENQUANTO, REPETE, DESVIA, CHAMA, RETORNA, TERMINA, CMD,
// and the block searches they make, answered from tables built once per run.
//
// Blocks do not nest in the program store: a loop's head is the nearest head line above
// its FIM, its end the first FIM below its head, and a false SE stops at the first FIM SE
// or SENÃO below it. The tables below give exactly those answers without walking lines.
#include <limits>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/control.h"
#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

// One-line commands may hold one-line commands (SE ... SE ... CMD ...); the nesting is
// bounded so that a hostile line cannot exhaust the stack.

int32_t Clamp(int32_t line, int32_t lineCount) {
  if (line < 0) return 0;
  return line > lineCount + 1 ? lineCount + 1 : line;
}

// The first line at or after `line` that the false-block skip must look at.
int32_t NextSeVisit(std::vector<int32_t>& visit, int32_t line) {
  int32_t root = line;
  while (visit[static_cast<size_t>(root)] != root) root = visit[static_cast<size_t>(root)];
  while (visit[static_cast<size_t>(line)] != root) {
    int32_t next = visit[static_cast<size_t>(line)];
    visit[static_cast<size_t>(line)] = root;
    line = next;
  }
  return root;
}

// Whether the SE line n is a block SE. The condition is evaluated as a line-by-line scan
// would (its reads enter variable names, its complaints are heard); a verdict that can no
// longer change is kept, and a line known not to be a block SE is stepped over from then on.
bool IsBlockSe(ProgramIndex& index, int32_t n) {
  SeCandidate& candidate =
      index.seCandidates[static_cast<size_t>(index.seSlot[static_cast<size_t>(n)])];
  if (candidate.verdict == SeVerdict::Block) return true;
  InterpreterState& state = State();
  uint32_t before = state.volatileReads;
  std::string_view rest = candidate.condition;
  bool truth;
  bool block = EvalCondition(rest, truth) && rest.empty();
  if (state.volatileReads == before) {
    candidate.verdict = block ? SeVerdict::Block : SeVerdict::NotBlock;
    index.seUnsettled[static_cast<size_t>(n)] = n + 1;
    if (!block) index.seVisit[static_cast<size_t>(n)] = n + 1;
  }
  return block;
}

bool RunOneLine(std::string_view line) {
  if (OneLineNesting::Full()) return false;
  OneLineNesting nesting;
  return ScriptExecuteLine(line, LineSource::OneLine);
}

// The label name of DESVIA and CHAMA: "@name" written out, or an operand holding it.
bool ReadLabelName(std::string_view argument, std::string& name) {
  if (argument.empty()) return false;
  if (argument[0] == '@') {
    name.assign(argument.substr(1));
    return name.find(' ') == std::string::npos;
  }
  std::string_view rest = argument;
  return ReadOperand(rest, name) && rest.empty();
}

bool EqualsUpper(std::string_view text, std::string_view upperWord) {
  return text.size() == upperWord.size() && base::StartsWithUpper(text, upperWord);
}

// What a line is to the block searches, decided without building its normalised form:
// the normalised line is "FIM SE" when the trimmed line is FIM, spaces and SE, and so on.
enum LineMark : uint8_t {
  kFimSe = 1,
  kFimEnquanto = 2,
  kFimRepete = 4,
  kSenao = 8,
  kSeLine = 16,        // normalised, it begins with "SE "
  kEnquantoHead = 32,  // its first word is ENQUANTO
  kRepeteHead = 64,    // its first word is REPETE
};

uint8_t MarksOf(std::string_view raw) {
  std::string_view trimmed = base::TrimView(raw);
  size_t space = trimmed.find(' ');
  if (space == std::string_view::npos)
    return EqualsUpper(trimmed, "SENAO") || EqualsUpper(trimmed, "SEN\xC3O") ? kSenao : 0;
  std::string_view word = trimmed.substr(0, space);
  std::string_view rest = trimmed.substr(space);
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  uint8_t marks = 0;
  if (EqualsUpper(word, "SE")) marks |= kSeLine;
  if (EqualsUpper(word, "ENQUANTO")) marks |= kEnquantoHead;
  if (EqualsUpper(word, "REPETE")) marks |= kRepeteHead;
  if (EqualsUpper(word, "FIM")) {
    if (EqualsUpper(rest, "SE")) marks |= kFimSe;
    if (EqualsUpper(rest, "ENQUANTO")) marks |= kFimEnquanto;
    if (EqualsUpper(rest, "REPETE")) marks |= kFimRepete;
  }
  return marks;
}

}  // namespace

std::string NormalisedLine(std::string_view line) {
  std::string_view trimmed = base::TrimView(line);
  std::string out;
  out.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == ' ' && i > 0 && trimmed[i - 1] == ' ') continue;
    out += static_cast<char>(base::UpperByte(static_cast<unsigned char>(trimmed[i])));
  }
  return out;
}

void BuildBlockIndex(ProgramIndex& index, const std::vector<std::string>& store,
                     int32_t lineCount) {
  const size_t size = static_cast<size_t>(lineCount) + 2;
  const int32_t none = lineCount + 1;
  index.nextFimSe.assign(size, none);
  index.nextFimEnquanto.assign(size, none);
  index.nextFimRepete.assign(size, none);
  index.nextSkipStop.assign(size, none);
  index.prevEnquanto.assign(size, 0);
  index.prevRepete.assign(size, 0);
  index.seSlot.assign(size, -1);
  index.seCandidates.clear();
  index.seVisit.resize(size);
  for (size_t n = 0; n < size; ++n) index.seVisit[n] = static_cast<int32_t>(n) + 1;
  index.seVisit[size - 1] = none;
  index.seUnsettled = index.seVisit;

  // Forward tables, from the last line up: entry n is the answer for a search after n.
  for (int32_t n = lineCount; n >= 1; --n) {
    const size_t at = static_cast<size_t>(n);
    const uint8_t marks = MarksOf(store[at]);
    index.nextFimSe[at - 1] = marks & kFimSe ? n : index.nextFimSe[at];
    index.nextFimEnquanto[at - 1] = marks & kFimEnquanto ? n : index.nextFimEnquanto[at];
    index.nextFimRepete[at - 1] = marks & kFimRepete ? n : index.nextFimRepete[at];
    index.nextSkipStop[at - 1] = marks & (kFimSe | kSenao) ? n : index.nextSkipStop[at];
    if (marks & kSeLine) {
      index.seSlot[at] = static_cast<int32_t>(index.seCandidates.size());
      index.seCandidates.push_back(
          SeCandidate{NormalisedLine(store[at]).substr(3), SeVerdict::Unknown});
      index.seVisit[at] = n;
      index.seUnsettled[at] = n;
    }
  }
  // Backward tables, from the first line down: entry n is the answer for a search before n.
  for (int32_t n = 2; n <= lineCount + 1; ++n) {
    const size_t at = static_cast<size_t>(n);
    const uint8_t marks = MarksOf(store[at - 1]);
    index.prevEnquanto[at] = marks & kEnquantoHead ? n - 1 : index.prevEnquanto[at - 1];
    index.prevRepete[at] = marks & kRepeteHead ? n - 1 : index.prevRepete[at - 1];
  }
}

void SkipFalseBlock() {
  ScriptEnsureIndex();
  InterpreterState& state = State();
  ProgramIndex& index = state.index;
  const int32_t lineCount = state.lineCount;
  int32_t start = Clamp(state.currentLine, lineCount);
  if (start > lineCount) {
    state.currentLine = lineCount + 1;
    return;
  }
  int32_t stop = index.nextSkipStop[static_cast<size_t>(start)];
  // The skip stops at `stop` whatever lies between; it lands there only when no block SE
  // opened in between (the depth is then back to where it started). Every SE line in
  // between is read as the scan would read it, except those whose verdict is settled.
  bool innerBlock = false;
  int32_t n = NextSeVisit(index.seVisit, start + 1);
  for (; n < stop && !innerBlock; n = NextSeVisit(index.seVisit, n + 1))
    innerBlock = IsBlockSe(index, n);
  for (n = NextSeVisit(index.seUnsettled, n); n < stop; n = NextSeVisit(index.seUnsettled, n + 1))
    IsBlockSe(index, n);
  if (stop > lineCount)
    state.currentLine = lineCount + 1;
  else if (!innerBlock)
    state.currentLine = stop;
}

void SkipToEnd(BlockName name) {
  ScriptEnsureIndex();
  InterpreterState& state = State();
  const ProgramIndex& index = state.index;
  const std::vector<int32_t>& table = name == BlockName::Se         ? index.nextFimSe
                                      : name == BlockName::Enquanto ? index.nextFimEnquanto
                                                                    : index.nextFimRepete;
  state.currentLine = table[static_cast<size_t>(Clamp(state.currentLine, state.lineCount))];
}

int32_t LoopHeadAbove(BlockName name, int32_t line) {
  ScriptEnsureIndex();
  const InterpreterState& state = State();
  const std::vector<int32_t>& table =
      name == BlockName::Enquanto ? state.index.prevEnquanto : state.index.prevRepete;
  return table[static_cast<size_t>(Clamp(line, state.lineCount))];
}

bool RepeatStep(RepeatMode mode, std::string_view argument) {
  std::string_view rest = argument;
  int code;
  int32_t start = 0;
  int32_t count;
  if (!ReadTarget(rest, code) || rest.empty()) return false;
  if (mode == RepeatMode::Continue && !ToInteger(VariableValue(code), start)) return false;
  std::string countText;
  if (!ReadOperand(rest, countText) || !ToInteger(countText, count)) return false;
  // Counted in 64 bits: a counter at the largest integer ends the loop instead of
  // wrapping round to a negative number and running for ever.
  int64_t next = static_cast<int64_t>(start) + 1;
  Variable(code).assign(base::DecimalOf(next).View());
  if (count < next) SkipToEnd(BlockName::Repete);
  return true;
}

bool CmdSe(std::string_view argument) {
  std::string_view rest = argument;
  bool truth;
  if (!EvalCondition(rest, truth)) return false;
  if (truth) return rest.empty() || RunOneLine(rest);
  if (rest.empty()) SkipFalseBlock();
  return true;
}

bool CmdSenao(std::string_view argument) {
  if (!argument.empty()) return false;
  SkipToEnd(BlockName::Se);
  return true;
}

bool CmdFim(std::string_view argument) {
  if (argument.empty()) return false;
  InterpreterState& state = State();
  auto is = [argument](std::string_view word) {
    return argument.size() == word.size() && base::StartsWithUpper(argument, word);
  };
  if (is("ENQUANTO")) {
    int32_t head = LoopHeadAbove(BlockName::Enquanto, state.currentLine);
    if (head == 0) return false;
    state.currentLine = head - 1;
    return true;
  }
  if (!is("REPETE")) return true;  // FIM SE and any other word
  int32_t head = LoopHeadAbove(BlockName::Repete, state.currentLine);
  if (head == 0) return false;
  state.currentLine = head;
  return RepeatStep(RepeatMode::Continue, state.program[static_cast<size_t>(head)].argument);
}

bool CmdEnquanto(std::string_view argument) {
  std::string_view rest = argument;
  bool truth;
  if (!EvalCondition(rest, truth)) return false;
  if (!truth) SkipToEnd(BlockName::Enquanto);
  return true;
}

bool CmdRepete(std::string_view argument) {
  return RepeatStep(RepeatMode::First, argument);
}

bool CmdDesvia(std::string_view argument) {
  std::string name;
  return ReadLabelName(argument, name) && ScriptFindLabel(name);
}

bool CmdChama(std::string_view argument) {
  std::string name;
  if (!ReadLabelName(argument, name)) return false;
  InterpreterState& state = State();
  if (state.callDepth >= kCallDepth) {
    speech::WriteLineSpeak("Muitas chamadas sem retorno");
    return false;
  }
  state.callStack[static_cast<size_t>(state.callDepth++)] = state.currentLine;
  return ScriptFindLabel(name);
}

bool CmdRetorna(std::string_view argument) {
  if (!argument.empty()) return false;
  InterpreterState& state = State();
  if (state.callDepth == 0) {
    speech::WriteLineSpeak("Retorno sem chamada");
    return false;
  }
  state.currentLine = state.callStack[static_cast<size_t>(--state.callDepth)];
  return true;
}

bool CmdTermina(std::string_view argument) {
  InterpreterState& state = State();
  state.stopFlag = true;
  state.quietEnd = base::UpperLatin1(argument) == "MUDO";
  return true;
}

bool CmdCmd(std::string_view argument) {
  std::string_view rest = argument;
  std::string line;
  if (!ReadOperand(rest, line) || !rest.empty()) return false;
  return RunOneLine(line);
}

}  // namespace interpreter
