// The compiler and the instructions' run: the compile side mirrors the readers (variable
// names, operands, expressions, conditions) rule for rule, without their effects; the run
// side does what the handlers do, with the operands already read.
#include "interpreter/compiler.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/compare.h"
#include "interpreter/control.h"
#include "interpreter/readers.h"
#include "interpreter/script_list.h"
#include "interpreter/state.h"
#include "interpreter/text_ops.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

using base::IsAsciiLetter;
using base::IsDigit;

unsigned char Byte(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// ---- Compiling -----------------------------------------------------------------------

// Lines longer than this stay text: an expression hands on at most 9999 bytes of what
// follows it, a cut the compiled form does not make.
constexpr size_t kMaxCompiledArgument = 9000;
// Expressions of more steps, or nested deeper, stay text.
constexpr size_t kMaxSteps = 64;
constexpr int kMaxExpressionDepth = 200;
// One-line SE inside one-line SE: deeper tails stay text.
constexpr int kMaxTailDepth = 8;

int32_t Symbol(std::string_view name) {
  InterpreterState& state = State();
  std::string upper = base::UpperLatin1(name);
  if (auto found = state.symbolIds.find(upper); found != state.symbolIds.end())
    return found->second;
  int32_t symbol = static_cast<int32_t>(state.symbolNames.size());
  state.symbolNames.push_back(upper);
  state.symbolIds.emplace(std::move(upper), symbol);
  state.symbolCodes.push_back(0);
  return symbol;
}

bool IsNameByte(unsigned char c) {
  return IsDigit(c) || IsAsciiLetter(c) || c == '_';
}

// As ReadTarget.
bool CompileTarget(std::string_view& rest, VariableRef& target) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  unsigned char c = Byte(rest, 0);
  if (c == '$') {
    size_t end = 1;
    while (end < rest.size() && IsNameByte(Byte(rest, end))) ++end;
    if (end == 1) return false;
    target = VariableRef{true, Symbol(rest.substr(1, end - 1))};
    rest.remove_prefix(end);
  } else if (IsAsciiLetter(c)) {
    if (rest.size() > 1 && (IsAsciiLetter(Byte(rest, 1)) || IsDigit(Byte(rest, 1)))) return false;
    target = VariableRef{false, base::UpperByte(c)};
    rest.remove_prefix(1);
  } else {
    return false;
  }
  rest = base::TrimView(rest);
  return true;
}

// As the expression evaluator's lexer, with every variable taken for a number: a variable
// that does not hold one sends the line to its handler at run time.
enum class Token : uint8_t {
  Number,
  Letter,
  Named,
  Open,
  Close,
  Times,
  Plus,
  Minus,
  Divide,
  End,
  Invalid
};

struct Lexer {
  std::string_view text;
  size_t pos = 0;
  size_t next = 0;
  Token token = Token::End;
  int32_t value = 0;
  int depth = 0;

  void Advance() {
    if (ReadExpressionToken(text, pos, next, token, value)) return;
    unsigned char c = Byte(text, pos);
    token = Token::Invalid;
    if (c == '$') {
      size_t i = pos + 1;
      while (i < text.size() && (IsDigit(Byte(text, i)) || IsAsciiLetter(Byte(text, i)))) ++i;
      if (i == pos + 1) return;
      value = Symbol(text.substr(pos + 1, i - pos - 1));
      next = i;
      token = Token::Named;
    } else if (IsAsciiLetter(c)) {
      value = base::UpperByte(c);
      token = Token::Letter;
    }
  }
};

enum class Outcome : uint8_t { Value, NoFactor, Fail };

Outcome CompileSum(Lexer& lex, std::vector<Step>& steps);

Outcome CompileFactor(Lexer& lex, std::vector<Step>& steps) {
  if (++lex.depth > kMaxExpressionDepth) return Outcome::Fail;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{lex.depth};
  switch (lex.token) {
    case Token::Number:
      steps.push_back(Step{StepKind::Number, lex.value});
      lex.Advance();
      return Outcome::Value;
    case Token::Letter:
      steps.push_back(Step{StepKind::Letter, lex.value});
      lex.Advance();
      return Outcome::Value;
    case Token::Named:
      steps.push_back(Step{StepKind::Named, lex.value});
      lex.Advance();
      return Outcome::Value;
    case Token::Open:
      lex.Advance();
      if (CompileSum(lex, steps) != Outcome::Value || lex.token != Token::Close)
        return Outcome::Fail;
      lex.Advance();
      return Outcome::Value;
    case Token::Minus:
      lex.Advance();
      if (CompileFactor(lex, steps) != Outcome::Value) return Outcome::Fail;
      steps.push_back(Step{StepKind::Negate, 0});
      return Outcome::Value;
    default:
      return Outcome::NoFactor;
  }
}

Outcome CompileTerm(Lexer& lex, std::vector<Step>& steps) {
  Outcome first = CompileFactor(lex, steps);
  if (first != Outcome::Value) return first;
  while (lex.token == Token::Times || lex.token == Token::Divide) {
    StepKind kind = lex.token == Token::Times ? StepKind::Multiply : StepKind::Divide;
    lex.Advance();
    Outcome outcome = CompileFactor(lex, steps);
    if (outcome == Outcome::Fail) return Outcome::Fail;
    if (outcome == Outcome::NoFactor) {
      if (lex.token == Token::Times || lex.token == Token::Divide) return Outcome::Fail;
      return Outcome::Value;  // the operator is dropped; the term keeps its value
    }
    steps.push_back(Step{kind, 0});
  }
  return Outcome::Value;
}

Outcome CompileSum(Lexer& lex, std::vector<Step>& steps) {
  if (CompileTerm(lex, steps) != Outcome::Value) return Outcome::Fail;
  while (lex.token == Token::Plus || lex.token == Token::Minus) {
    StepKind kind = lex.token == Token::Plus ? StepKind::Add : StepKind::Subtract;
    lex.Advance();
    Outcome outcome = CompileTerm(lex, steps);
    if (outcome == Outcome::Fail) return Outcome::Fail;
    if (outcome == Outcome::NoFactor) {
      if (lex.token == Token::Plus || lex.token == Token::Minus) return Outcome::Fail;
      return Outcome::Value;
    }
    steps.push_back(Step{kind, 0});
  }
  return Outcome::Value;
}

// As ReadOperand.
bool CompileOperand(std::string_view& rest, Operand& operand) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  unsigned char c = Byte(rest, 0);
  if (c == '-' || IsDigit(c)) {
    size_t end = 1;
    while (end < rest.size() && IsDigit(Byte(rest, end))) ++end;
    operand.kind = OperandKind::Literal;
    operand.text.assign(rest.substr(0, end));
    rest.remove_prefix(end);
  } else if (c == '"') {
    operand.kind = OperandKind::Literal;
    operand.text.clear();
    size_t i = 1;
    while (i < rest.size()) {
      if (rest[i] == '"') {
        if (i + 1 < rest.size() && rest[i + 1] == '"') {
          operand.text += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      operand.text += rest[i++];
    }
    rest.remove_prefix(i);
  } else if (c == '$') {
    size_t end = 1;
    while (end < rest.size() && IsNameByte(Byte(rest, end))) ++end;
    if (end == 1) return false;
    operand.kind = OperandKind::Named;
    operand.index = Symbol(rest.substr(1, end - 1));
    rest.remove_prefix(end);
  } else if (IsAsciiLetter(c)) {
    operand.kind = OperandKind::Letter;
    operand.index = base::UpperByte(c);
    rest.remove_prefix(1);
  } else if (c == '(') {
    Lexer lex;
    lex.text = rest.substr(1);
    lex.Advance();
    operand.kind = OperandKind::Expression;
    operand.steps.clear();
    if (CompileSum(lex, operand.steps) != Outcome::Value || lex.token != Token::Close ||
        operand.steps.size() > kMaxSteps)
      return false;
    rest = lex.text.substr(lex.next);
  } else {
    return false;
  }
  if (operand.kind == OperandKind::Literal) {
    operand.integral = ToInteger(operand.text, operand.integer);
    operand.canonical = operand.integral && base::DecimalOf(operand.integer).View() == operand.text;
  }
  rest = base::TrimView(rest);
  return true;
}

// As EvalCondition; `rest` becomes the trimmed text after the condition.
bool CompileCondition(std::string_view& rest, Condition& condition) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  if (base::StartsWithUpper(rest, "N\xC3O") || base::StartsWithUpper(rest, "NAO")) {
    rest = base::TrimView(rest.substr(3));
    condition.negate = true;
    if (rest.empty()) return false;
  }
  if (!CompileOperand(rest, condition.left) || rest.empty()) return false;
  if (!ReadCompareOp(rest, condition.op)) return false;
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  if (condition.op == CompareOp::In) {
    if (!ReadListName(rest, condition.list)) return false;
  } else if (!CompileOperand(rest, condition.right)) {
    return false;
  }
  rest = base::TrimView(rest);
  return true;
}

LineKind KindOf(std::string_view trimmed) {
  if (trimmed.empty()) return LineKind::Blank;
  if (trimmed[0] == '*') return LineKind::Comment;
  if (trimmed[0] == '@') return LineKind::Label;
  return LineKind::Command;
}

bool EqualsUpper(std::string_view text, std::string_view upperWord) {
  return text.size() == upperWord.size() && base::StartsWithUpper(text, upperWord);
}

// The compiled form of the command; false leaves the line text.
bool CompileCommand(Instruction& line, int tailDepth) {
  std::string_view argument = line.argument;
  std::string_view rest = argument;
  if (argument.size() > kMaxCompiledArgument) return false;
  Handler h = line.handler;
  if (h == &CmdSeja) {
    if (!CompileTarget(rest, line.target) || rest.empty()) return false;
    if (rest[0] == '=') rest = base::TrimView(rest.substr(1));
    if (rest.empty()) return false;
    std::string upper = base::UpperLatin1(rest);
    if (IsSejaBuiltInWord(upper)) return false;
    size_t wordLength;
    int operands;
    int function = SejaFunctionOf(upper, wordLength, operands);
    if (function >= 0) {
      rest = base::TrimView(rest.substr(wordLength));
      line.operands.resize(static_cast<size_t>(operands));
      for (Operand& operand : line.operands)
        if (!CompileOperand(rest, operand)) return false;
      if (!rest.empty()) return false;
      line.function = static_cast<uint8_t>(function);
      line.op = Op::SejaFunction;
      return true;
    }
    line.operands.resize(1);
    // The single-operand form stores the value before it finds text left over.
    if (!CompileOperand(rest, line.operands[0]) || !rest.empty()) return false;
    line.op = Op::Seja;
    return true;
  }
  if (h == &CmdSoma || h == &CmdConcatena) {
    line.operands.resize(1);
    if (!CompileTarget(rest, line.target) || rest.empty() ||
        !CompileOperand(rest, line.operands[0]))
      return false;
    if (h == &CmdConcatena && !rest.empty()) return false;
    line.op = h == &CmdSoma ? Op::Soma : Op::Concatena;  // SOMA ignores what follows n
    return true;
  }
  if (h == &CmdSubstitui) {
    line.operands.resize(2);
    if (!CompileTarget(rest, line.target) || !CompileOperand(rest, line.operands[0]) ||
        !CompileOperand(rest, line.operands[1]))
      return false;
    line.op = Op::Substitui;  // text after the new text is not read
    return true;
  }
  if (h == &CmdCopia) {
    line.operands.resize(2);
    if (!CompileTarget(rest, line.target) || !CompileTarget(rest, line.source) ||
        !CompileOperand(rest, line.operands[0]) || !CompileOperand(rest, line.operands[1]))
      return false;
    line.op = Op::Copia;
    return true;
  }
  if (h == &CmdSe || h == &CmdEnquanto) {
    auto condition = std::make_unique<Condition>();
    if (!CompileCondition(rest, *condition)) return false;
    if (h == &CmdSe && !rest.empty()) {
      if (tailDepth >= kMaxTailDepth) return false;
      line.tail = std::make_unique<Instruction>();
      std::string_view trimmed = base::TrimView(rest);
      Instruction& tail = *line.tail;
      tail.kind = KindOf(trimmed);
      if (tail.kind == LineKind::Command) {
        size_t space = trimmed.find(' ');
        if (space == std::string_view::npos) space = trimmed.size();
        tail.word = base::UpperLatin1(trimmed.substr(0, space));
        tail.argument =
            base::Trim(space < trimmed.size() ? trimmed.substr(space + 1) : std::string_view());
        tail.handler = FindHandler(tail.word);
        if (tail.handler == nullptr || !CompileCommand(tail, tailDepth + 1)) tail.op = Op::Text;
      }
    }
    line.condition = std::move(condition);
    line.op = h == &CmdSe ? Op::Se : Op::Enquanto;  // ENQUANTO ignores what follows
    return true;
  }
  if (h == &CmdRepete) {
    line.operands.resize(1);
    if (!CompileTarget(rest, line.target) || rest.empty() ||
        !CompileOperand(rest, line.operands[0]))
      return false;
    line.op = Op::Repete;  // text after the count is not read
    return true;
  }
  if (h == &CmdFim) {
    if (argument.empty()) return false;
    line.op = EqualsUpper(argument, "ENQUANTO") ? Op::FimEnquanto
              : EqualsUpper(argument, "REPETE") ? Op::FimRepete
                                                : Op::FimOther;
    return true;
  }
  if (h == &CmdSenao) {
    if (!argument.empty()) return false;
    line.op = Op::Senao;
    return true;
  }
  if (h == &CmdDesvia || h == &CmdChama) {
    // "@name" written out; a label named by an operand is looked up by the handler.
    if (argument.empty() || argument[0] != '@' || argument.find(' ') != std::string_view::npos)
      return false;
    line.operands.resize(1);
    line.operands[0].text = base::UpperLatin1(argument.substr(1));
    line.op = h == &CmdDesvia ? Op::Desvia : Op::Chama;
    return true;
  }
  if (h == &CmdLista) {
    std::string name;
    if (!ReadListName(rest, name)) return false;
    rest = base::TrimView(rest);
    if (!base::StartsWithUpper(rest, "ADICIONA")) return false;
    rest = base::TrimView(rest.substr(8));
    line.operands.resize(2);
    if (!CompileOperand(rest, line.operands[0])) return false;
    line.operands[1].text = std::move(name);
    line.op = Op::ListaAdiciona;  // text after the value is not read
    return true;
  }
  if (h == &CmdRetorna) {
    if (!argument.empty()) return false;
    line.op = Op::Retorna;
    return true;
  }
  return false;
}

// ---- Running ---------------------------------------------------------------------------

enum class Result : uint8_t { Fail, Done, Text };

// The variable code of a name, entered into the name table at its first mention as the
// readers enter it; false when the table is full (the handler then says so).
bool CodeOf(int32_t symbol, int& code) {
  InterpreterState& state = State();
  int16_t known = state.symbolCodes[static_cast<size_t>(symbol)];
  if (known != 0) {
    code = known;
    return true;
  }
  const std::string& name = state.symbolNames[static_cast<size_t>(symbol)];
  if (state.variableCodes.find(name) == state.variableCodes.end() &&
      static_cast<int>(state.variableNames.size()) >= kMaxNames)
    return false;
  code = NamedVariableCode(name);
  state.symbolCodes[static_cast<size_t>(symbol)] = static_cast<int16_t>(code);
  return true;
}

bool CodeOf(const VariableRef& ref, int& code) {
  if (!ref.named) {
    code = ref.index;
    return true;
  }
  return CodeOf(ref.index, code);
}

std::string& Slot(int code) {
  return theState.variables[static_cast<size_t>(code)];
}

IntegerForm& FormOf(int code) {
  return theState.integerForms[static_cast<size_t>(code)];
}

// A variable read as an integer, as ToInteger reads its text.
bool SlotInteger(int code, int32_t& number) {
  const IntegerForm& form = FormOf(code);
  if (form.valid) {
    number = form.value;
    return true;
  }
  return ToInteger(Slot(code), number);
}

// Writes a number as its integer form; its decimal text is written when it is read.
void WriteInteger(int code, int32_t number) {
  FormOf(code) = IntegerForm{number, true, true};
}

int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

bool Evaluate(const std::vector<Step>& steps, int32_t& result) {
  std::array<int32_t, kMaxSteps> stack;
  size_t top = 0;
  for (const Step& step : steps) {
    switch (step.kind) {
      case StepKind::Number:
        stack[top++] = step.value;
        break;
      case StepKind::Letter:
        if (!SlotInteger(step.value, stack[top++])) return false;
        break;
      case StepKind::Named: {
        int code;
        if (!CodeOf(step.value, code) || !SlotInteger(code, stack[top++])) return false;
        break;
      }
      case StepKind::Negate:
        stack[top - 1] = Wrap(-static_cast<int64_t>(stack[top - 1]));
        break;
      default: {
        int64_t right = stack[--top];
        int64_t left = stack[top - 1];
        switch (step.kind) {
          case StepKind::Add:
            stack[top - 1] = Wrap(left + right);
            break;
          case StepKind::Subtract:
            stack[top - 1] = Wrap(left - right);
            break;
          case StepKind::Multiply:
            stack[top - 1] = Wrap(left * right);
            break;
          default:
            if (right == 0) return false;
            stack[top - 1] = Wrap(left / right);
        }
      }
    }
  }
  result = stack[0];
  return true;
}

// An operand's value as read: its text, and its integer when that is known. The text of
// a variable is a view that holds until the variable is written; an expression's text is
// made only when it is asked for.
struct Value {
  std::string_view text;
  int32_t number = 0;
  bool integral = false;   // `number` is what ToInteger reads from the text
  bool canonical = false;  // ... and the text is exactly its decimal form
  bool pending = false;    // the text is still to be made from `number`
};

bool Read(const Operand& operand, Value& value) {
  switch (operand.kind) {
    case OperandKind::Literal:
      value.text = operand.text;
      value.number = operand.integer;
      value.integral = operand.integral;
      value.canonical = operand.canonical;
      return true;
    case OperandKind::Letter:
    case OperandKind::Named: {
      int code = operand.index;
      if (operand.kind == OperandKind::Named && !CodeOf(operand.index, code)) return false;
      const IntegerForm& form = FormOf(code);
      if (form.valid) {
        value.number = form.value;
        value.integral = value.canonical = value.pending = true;
      } else {
        value.text = Slot(code);
      }
      return true;
    }
    case OperandKind::Expression:
      if (!Evaluate(operand.steps, value.number)) return false;
      value.integral = value.canonical = value.pending = true;
      return true;
  }
  return false;
}

std::string_view TextOf(Value& value, std::string& scratch) {
  if (value.pending) {
    scratch.assign(base::DecimalOf(value.number).View());
    value.text = scratch;
    value.pending = false;
  }
  return value.text;
}

// The operand's value as an integer; false when it is not one (or cannot be read).
bool IntegerOf(const Operand& operand, int32_t& number) {
  if (operand.integral) {
    number = operand.integer;
    return true;
  }
  Value value;
  if (!Read(operand, value)) return false;
  if (value.integral) {
    number = value.number;
    return true;
  }
  return ToInteger(value.text, number);
}

// A counter's usual text: a plain decimal of at most nine digits without a leading zero,
// which reads back as the number it is and can be added to in place.
bool PlainCounter(const std::string& text, int32_t& value) {
  size_t size = text.size();
  if (size == 0 || size > 9 || (text[0] == '0' && size > 1)) return false;
  int32_t number = 0;
  for (char c : text) {
    if (!IsDigit(static_cast<unsigned char>(c))) return false;
    number = number * 10 + (c - '0');
  }
  value = number;
  return true;
}

// Adds n (n >= 0) in place to the decimal form of a non-negative integer.
void AddToCounter(std::string& text, int32_t n) {
  if (n < 10 && text.back() + n <= '9')
    text.back() = static_cast<char>(text.back() + n);
  else
    base::AddToDigits(text, 0, static_cast<uint32_t>(n));
}

Result Test(const Condition& condition, bool& truth) {
  std::string leftScratch, rightScratch;
  Value leftValue, rightValue;
  if (!Read(condition.left, leftValue)) return Result::Text;
  if (condition.op == CompareOp::In) {
    std::string_view left = TextOf(leftValue, leftScratch);
    const ScriptList* list = FindScriptList(condition.list);
    if (list == nullptr) return Result::Fail;
    // A non-negative number's decimal form is already its key, without the zeros.
    bool found = leftValue.canonical && leftValue.number >= 0
                     ? ScriptListContainsKey(*list, left)
                     : ScriptListContainsKey(*list, CompareKey(left));
    truth = found != condition.negate;
    return Result::Done;
  }
  if (!Read(condition.right, rightValue)) return Result::Text;
  const CompareOp op = condition.op;
  bool ordering = IsOrdering(op);
  int order = 0;
  if (ordering && leftValue.canonical && rightValue.canonical &&
      ((leftValue.number >= 0 && rightValue.number >= 0) || op == CompareOp::Equal ||
       op == CompareOp::Differ)) {
    // Two decimal forms: non-negative ones compare by value, and any two are equal when
    // their numbers are (negative numbers are otherwise compared as texts).
    order = leftValue.number < rightValue.number ? -1 : leftValue.number > rightValue.number;
  } else {
    std::string_view left = TextOf(leftValue, leftScratch);
    std::string_view right = TextOf(rightValue, rightScratch);
    if (!ordering) {
      truth = CompareValues(op, left, right) != condition.negate;
      return Result::Done;
    }
    order = CompareKeys(left, right);
  }
  truth = OrderHolds(op, order) != condition.negate;
  return Result::Done;
}

bool IsOneLineForbidden(std::string_view word) {
  return word == "REPETE" || word == "ENQUANTO" || word == "SENAO" || word == "SEN\xC3O" ||
         word == "FIM";
}

// One-line commands may hold one-line commands (SE ... SE ... CMD ...); the nesting is
// bounded so that a hostile line cannot exhaust the stack.

// A one-line command as the run loop's one-line execution does it.
bool OneLineBody(const Instruction& line) {
  InterpreterState& state = State();
  if (line.kind != LineKind::Command) return true;
  state.commandWord = line.word;
  if (IsOneLineForbidden(line.word)) return false;
  bool ok = ExecuteInstruction(line);
  state.errorFlag = !ok;
  return ok;
}

// The command after the condition of a one-line SE, counted in the one-line nesting.
bool RunTail(const Instruction& line) {
  if (OneLineNesting::Full()) return false;
  OneLineNesting nesting;
  return OneLineBody(line);
}

// The counting part of REPETE on its compiled head, from FIM REPETE or REPETE itself.
Result Repeat(const Instruction& head, RepeatMode mode) {
  int code;
  if (!CodeOf(head.target, code)) return Result::Text;
  IntegerForm& form = FormOf(code);
  int32_t start = 0;
  if (mode == RepeatMode::Continue && !SlotInteger(code, start)) return Result::Text;
  int32_t count;
  if (!IntegerOf(head.operands[0], count)) return Result::Text;
  // Counted in 64 bits: a counter at the largest integer ends the loop instead of
  // wrapping round to a negative number and running for ever.
  int64_t next = static_cast<int64_t>(start) + 1;
  if (mode == RepeatMode::Continue && form.valid && start >= 0 &&
      next <= std::numeric_limits<int32_t>::max()) {
    if (!form.stale) AddToCounter(Slot(code), 1);
    form.value = static_cast<int32_t>(next);
  } else if (next <= std::numeric_limits<int32_t>::max()) {
    WriteInteger(code, static_cast<int32_t>(next));
  } else {
    Variable(code).assign(base::DecimalOf(next).View());
  }
  if (count < next) theState.currentLine = head.jump;
  return Result::Done;
}

bool FindsLabel(const Instruction& line) {
  InterpreterState& state = State();
  if (line.jump == 0) return false;
  state.currentLine = line.jump;
  return true;
}

Result Run(const Instruction& line) {
  InterpreterState& state = State();
  switch (line.op) {
    case Op::Nothing:
      return Result::Done;
    case Op::Text:
      return Result::Text;
    case Op::Seja: {
      int code;
      Value value;
      if (!CodeOf(line.target, code) || !Read(line.operands[0], value)) return Result::Text;
      if (value.canonical) {
        WriteInteger(code, value.number);
      } else {
        std::string scratch;
        Variable(code).assign(TextOf(value, scratch));
      }
      return Result::Done;
    }
    case Op::SejaFunction: {
      int code;
      std::string scratchA, scratchB;
      Value a, b;
      if (!CodeOf(line.target, code) || !Read(line.operands[0], a)) return Result::Text;
      TextOf(a, scratchA);
      if (line.operands.size() > 1) {
        if (!Read(line.operands[1], b)) return Result::Text;
        TextOf(b, scratchB);
      }
      std::string value;
      if (!SejaFunctionValue(line.function, a.text, b.text, value)) return Result::Fail;
      Variable(code) = std::move(value);
      return Result::Done;
    }
    case Op::Soma: {
      int code;
      int32_t n;
      if (!CodeOf(line.target, code) || !IntegerOf(line.operands[0], n)) return Result::Text;
      IntegerForm& form = FormOf(code);
      std::string& variable = Slot(code);
      if (form.valid) {
        // The text is the number's decimal form: its trailing number is all of it.
        int64_t sum = static_cast<int64_t>(form.value) + n;
        if (form.value >= 0 && n >= 0 && sum <= std::numeric_limits<int32_t>::max()) {
          if (!form.stale) AddToCounter(variable, n);
          form.value = static_cast<int32_t>(sum);
        } else {
          WriteInteger(code, Wrap(sum));
        }
        return Result::Done;
      }
      if (!SumTrailingNumber(variable, n)) return Result::Fail;
      int32_t value;
      if (PlainCounter(variable, value)) form = IntegerForm{value, true};
      return Result::Done;
    }
    case Op::Concatena: {
      int code;
      std::string scratch;
      Value read;
      if (!CodeOf(line.target, code) || !Read(line.operands[0], read)) return Result::Text;
      std::string_view value = TextOf(read, scratch);
      std::string& variable = Variable(code);
      if (variable.size() + value.size() > state.maxValueBytes) return Result::Fail;
      if (value.data() >= variable.data() && value.data() <= variable.data() + variable.size())
        scratch.assign(value), value = scratch;  // the variable appended to itself
      variable.append(value);
      return Result::Done;
    }
    case Op::Substitui: {
      int code;
      std::string scratchOld, scratchNew;
      Value oldValue, newValue;
      if (!CodeOf(line.target, code) || !Read(line.operands[0], oldValue) ||
          !Read(line.operands[1], newValue))
        return Result::Text;
      std::string text = VariableValue(code);
      if (!ReplaceFromEnd(text, TextOf(oldValue, scratchOld), TextOf(newValue, scratchNew),
                          state.maxValueBytes))
        return Result::Fail;
      Variable(code) = std::move(text);
      return Result::Done;
    }
    case Op::Copia: {
      int target, source;
      std::string scratchFrom, scratchTo;
      Value fromValue, toValue;
      int32_t from, to;
      if (!CodeOf(line.target, target) || !CodeOf(line.source, source) ||
          !Read(line.operands[0], fromValue) ||
          !ToInteger(base::TrimView(TextOf(fromValue, scratchFrom)), from) ||
          !Read(line.operands[1], toValue) ||
          !ToInteger(base::TrimView(TextOf(toValue, scratchTo)), to))
        return Result::Text;
      std::string copy = CopyRange(VariableValue(source), from, to);
      Variable(target) = std::move(copy);
      return Result::Done;
    }
    case Op::Se: {
      bool truth;
      Result tested = Test(*line.condition, truth);
      if (tested != Result::Done) return tested;
      if (line.tail) return !truth || RunTail(*line.tail) ? Result::Done : Result::Fail;
      if (!truth) SkipFalseBlock();
      return Result::Done;
    }
    case Op::Enquanto: {
      if (!line.linked) return Result::Text;
      bool truth;
      Result tested = Test(*line.condition, truth);
      if (tested != Result::Done) return tested;
      if (!truth) state.currentLine = line.jump;
      return Result::Done;
    }
    case Op::Repete:
      return line.linked ? Repeat(line, RepeatMode::First) : Result::Text;
    case Op::FimEnquanto:
      if (!line.linked) return Result::Text;
      if (line.jump == 0) return Result::Fail;
      state.currentLine = line.jump - 1;
      return Result::Done;
    case Op::FimRepete: {
      if (!line.linked) return Result::Text;
      if (line.jump == 0) return Result::Fail;
      state.currentLine = line.jump;
      const Instruction& head = state.program[static_cast<size_t>(line.jump)];
      if (head.op == Op::Repete && head.linked) {
        Result step = Repeat(head, RepeatMode::Continue);
        if (step != Result::Text) return step;
      }
      return RepeatStep(RepeatMode::Continue, head.argument) ? Result::Done : Result::Fail;
    }
    case Op::FimOther:
      return Result::Done;
    case Op::Senao:
      if (!line.linked) return Result::Text;
      state.currentLine = line.jump;
      return Result::Done;
    case Op::Desvia:
      if (!line.linked) return Result::Text;
      return FindsLabel(line) ? Result::Done : Result::Fail;
    case Op::Chama:
      if (!line.linked || state.callDepth >= kCallDepth) return Result::Text;
      state.callStack[static_cast<size_t>(state.callDepth++)] = state.currentLine;
      return FindsLabel(line) ? Result::Done : Result::Fail;
    case Op::ListaAdiciona: {
      ScriptList* list = FindScriptList(line.operands[1].text);
      if (list == nullptr) return Result::Fail;
      std::string scratch;
      Value value;
      if (!Read(line.operands[0], value)) return Result::Text;
      list->AddItem(std::string(TextOf(value, scratch)));
      return Result::Done;
    }
    case Op::Retorna:
      if (state.callDepth == 0) return Result::Text;
      state.currentLine = state.callStack[static_cast<size_t>(--state.callDepth)];
      return Result::Done;
  }
  return Result::Text;
}

void Link(Instruction& line, int32_t n) {
  InterpreterState& state = State();
  const ProgramIndex& index = state.index;
  const size_t at = static_cast<size_t>(n);
  switch (line.op) {
    case Op::Enquanto:
      line.jump = index.nextFimEnquanto[at];
      break;
    case Op::Repete:
      line.jump = index.nextFimRepete[at];
      break;
    case Op::FimEnquanto:
      line.jump = index.prevEnquanto[at];
      break;
    case Op::FimRepete:
      line.jump = index.prevRepete[at];
      break;
    case Op::Senao:
      line.jump = index.nextFimSe[at];
      break;
    case Op::Desvia:
    case Op::Chama: {
      auto found = index.labels.find(line.operands[0].text);
      line.jump = found == index.labels.end() ? 0 : found->second;
      break;
    }
    default:
      break;
  }
  line.linked = true;
  if (line.tail) Link(*line.tail, n);
}

// Texts run as lines (CMD's values) are compiled once each and kept by their text; the
// table is emptied when it grows large, so that a program making endless new texts does
// not fill memory.
constexpr size_t kMaxKeptTexts = 4096;

}  // namespace

Instruction CompileLine(std::string_view text) {
  Instruction line;
  std::string_view trimmed = base::TrimView(text);
  line.kind = KindOf(trimmed);
  if (line.kind != LineKind::Command) return line;
  // The word runs to the first space (only a space separates it) and is upper-cased; the
  // argument is what follows that single space, trimmed.
  size_t space = trimmed.find(' ');
  if (space == std::string_view::npos) space = trimmed.size();
  line.word = base::UpperLatin1(trimmed.substr(0, space));
  line.argument =
      base::Trim(space < trimmed.size() ? trimmed.substr(space + 1) : std::string_view());
  line.handler = FindHandler(line.word);
  line.op = Op::Text;
  if (line.handler != nullptr && !(State().compileLines && CompileCommand(line, 0))) {
    Instruction text;
    text.kind = line.kind;
    text.op = Op::Text;
    text.word = std::move(line.word);
    text.argument = std::move(line.argument);
    text.handler = line.handler;
    return text;
  }
  return line;
}

void LinkProgram() {
  InterpreterState& state = State();
  for (int32_t n = 1; n <= state.lineCount; ++n) Link(state.program[static_cast<size_t>(n)], n);
}

bool ExecuteInstruction(const Instruction& line) {
  InterpreterState& state = State();
  // The usual case first: a command of the table, no trace, no filter.
  if (line.handler == nullptr || state.debugTrace || state.commandFilter != nullptr) {
    if (line.word.empty()) return false;
    if (state.debugTrace) {
      std::string traceLine = line.word;
      traceLine += ' ';
      traceLine += line.argument;
      speech::WriteLineSpeak(traceLine);
    }
    if (line.handler == nullptr) return InvalidCommand(line.word);
    if (state.commandFilter != nullptr) {
      // The filter may replace stored lines, this one among them: the handler then reads
      // the text this line had.
      Handler handler = line.handler;
      std::string argument = line.argument;
      uint64_t generation = state.programGeneration;
      if (!state.commandFilter(line.word)) return false;
      if (generation != state.programGeneration) return handler(argument);
    }
  }
  switch (Run(line)) {
    case Result::Done:
      return true;
    case Result::Fail:
      return false;
    case Result::Text:
      break;
  }
  return line.handler(line.argument);
}

void RunStoredLines(void (*buildIndex)()) {
  InterpreterState& state = State();
  while (state.currentLine <= state.lineCount) {
    // A line replaced or a program reset while the run goes on drops the index, and with
    // it the jumps of the instructions.
    if (!state.index.built) buildIndex();
    if (state.stepBudget >= 0 && state.stepBudget-- == 0) break;
    const Instruction& line = state.program[static_cast<size_t>(state.currentLine)];
    if (line.kind == LineKind::Command) {
      bool ok = ExecuteInstruction(line);
      state.errorFlag = !ok;
      if (!ok) break;
    }
    if (state.stopFlag) break;
    ++state.currentLine;
  }
}

bool ExecuteTextLine(std::string_view text, bool oneLine) {
  InterpreterState& state = State();
  auto found = state.keptTexts.find(text);
  if (found == state.keptTexts.end()) {
    if (state.keptTexts.size() >= kMaxKeptTexts) state.keptTexts.clear();
    found = state.keptTexts
                .emplace(std::string(text), std::make_shared<const Instruction>(CompileLine(text)))
                .first;
  }
  // Held here: running it may run other texts, which may empty the table.
  std::shared_ptr<const Instruction> kept = found->second;
  if (oneLine) return OneLineBody(*kept);
  if (kept->kind != LineKind::Command) return true;
  state.commandWord = kept->word;
  bool ok = ExecuteInstruction(*kept);
  state.errorFlag = !ok;
  return ok;
}

CompileStatistics ProgramCompileStatistics() {
  const InterpreterState& state = State();
  CompileStatistics statistics;
  for (int32_t n = 1; n <= state.lineCount; ++n) {
    const Instruction& line = state.program[static_cast<size_t>(n)];
    if (line.kind != LineKind::Command) continue;
    if (line.op == Op::Text)
      ++statistics.text;
    else
      ++statistics.compiled;
  }
  return statistics;
}

}  // namespace interpreter
