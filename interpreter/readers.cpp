// The argument readers, the integer expression evaluator and the condition evaluator.
#include "interpreter/readers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/bytes.h"
#include "interpreter/compare.h"
#include "interpreter/script_list.h"
#include "interpreter/state.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

using base::IsAsciiLetter;
using base::IsDigit;

// Reads the byte as unsigned, so bytes above 0x7F stay positive for the character tests and
// UpperByte.
unsigned char Byte(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Declared ahead because NamedVariableCode, outside the anonymous namespace, calls it before its
// definition.
int LookUpName(std::string_view name);

bool IsNameByte(unsigned char c) {
  return IsDigit(c) || IsAsciiLetter(c) || c == '_';
}

// Reads "$name" (the "$" already seen at rest[0]); false when no name byte follows.
bool ReadNamedVariable(std::string_view& rest, int& code) {
  // end starts just past the '$': in "$ab+1" it stops at '+' with end 3 and the name "ab"; a bare
  // "$" leaves end at 1.
  size_t end = 1;
  while (end < rest.size() && IsNameByte(Byte(rest, end))) ++end;
  if (end == 1) return false;
  code = NamedVariableCode(rest.substr(1, end - 1));
  // A negative code, given when the name table is full, fails with rest unchanged.
  if (code < 0) return false;
  rest.remove_prefix(end);
  return true;
}

// ---- Integer expressions -------------------------------------------------------------

enum class Token : uint8_t { Number, Open, Close, Times, Plus, Minus, Divide, End, Invalid };

// Holds one token of lookahead: Factor, Term and Expression read token and number and call Advance
// to move on, and depth is shared by every level of the descent.
struct Lexer {
  std::string_view text;
  size_t pos = 0;   // start of the current token
  size_t next = 0;  // just after it
  Token token = Token::End;
  int32_t number = 0;
  int depth = 0;  // nesting of parentheses and signs, bounded to protect the stack

  void Advance() {
    if (ReadExpressionToken(text, pos, next, token, number)) return;
    // Only what ReadExpressionToken rejects reaches here; the token stays Invalid unless it is a
    // variable whose text is an integer.
    unsigned char c = Byte(text, pos);
    token = Token::Invalid;
    std::string_view valueText;
    if (c == '$') {
      // Here a name is letters and digits only; an underscore ends it.
      size_t i = pos + 1;
      while (i < text.size() && (IsDigit(Byte(text, i)) || IsAsciiLetter(Byte(text, i)))) ++i;
      if (i == pos + 1) return;
      int code = NamedVariableCode(text.substr(pos + 1, i - pos - 1));
      if (code < 0) return;
      next = i;
      valueText = VariableValue(code);
    } else if (IsAsciiLetter(c)) {
      valueText = VariableValue(base::UpperByte(c));
    } else {
      return;
    }
    ++State().volatileReads;  // the token depends on the variable's value
    // A variable holding text that is not an integer leaves the token Invalid, with next one byte
    // past pos.
    if (ToInteger(valueText, number))
      token = Token::Number;
    else
      next = pos + 1;
  }
};

// NoFactor means the current token cannot begin a factor, so a caller can stop before text that
// follows the expression; Fail abandons the whole expression.
enum class Outcome : uint8_t { Value, NoFactor, Fail };

Outcome Expression(Lexer& lex, int32_t& value);

// Keeps the low 32 bits of a result computed in 64: 2147483647 + 1 gives 2147483648, which wraps
// to -2147483648.
int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Each nested Factor call, for a parenthesis or a unary minus, adds one level; beyond 200 the
// expression fails instead of recursing further.
constexpr int kMaxExpressionDepth = 200;

struct DepthGuard {
  // Raises depth on entry and lowers it on every return from the Factor that owns the guard.
  explicit DepthGuard(Lexer& lex) : lex_(lex) { ++lex_.depth; }
  ~DepthGuard() { --lex_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool TooDeep() const { return lex_.depth > kMaxExpressionDepth; }

 private:
  Lexer& lex_;
};

Outcome Factor(Lexer& lex, int32_t& value) {
  DepthGuard guard(lex);
  if (guard.TooDeep()) return Outcome::Fail;
  switch (lex.token) {
    case Token::Number:
      value = lex.number;
      lex.Advance();
      return Outcome::Value;
    case Token::Open: {
      lex.Advance();
      if (Expression(lex, value) != Outcome::Value) return Outcome::Fail;
      if (lex.token != Token::Close) return Outcome::Fail;
      lex.Advance();
      return Outcome::Value;
    }
    case Token::Minus: {
      lex.Advance();
      int32_t inner;
      if (Factor(lex, inner) != Outcome::Value) return Outcome::Fail;
      // Negating -2147483648 gives 2147483648 in 64 bits, which wraps back to -2147483648.
      value = Wrap(-static_cast<int64_t>(inner));
      return Outcome::Value;
    }
    default:
      return Outcome::NoFactor;
  }
}

Outcome Term(Lexer& lex, int32_t& value) {
  Outcome first = Factor(lex, value);
  if (first != Outcome::Value) return first;
  while (lex.token == Token::Times || lex.token == Token::Divide) {
    Token op = lex.token;
    lex.Advance();
    int32_t right;
    Outcome outcome = Factor(lex, right);
    if (outcome == Outcome::Fail) return Outcome::Fail;
    // An operator with no factor after it is dropped: "6 * )" gives 6 and leaves ")" as the token,
    // but a second operator there, as in "6 * * 2", fails.
    if (outcome == Outcome::NoFactor) {
      if (lex.token == Token::Times || lex.token == Token::Divide) return Outcome::Fail;
      return Outcome::Value;
    }
    if (op == Token::Times) {
      value = Wrap(static_cast<int64_t>(value) * right);
    } else {
      if (right == 0) return Outcome::Fail;  // division by zero fails the expression
      // The division truncates toward zero, so -7 / 2 is -3; -2147483648 / -1 wraps back to
      // -2147483648.
      value = Wrap(static_cast<int64_t>(value) / right);
    }
  }
  return Outcome::Value;
}

Outcome Expression(Lexer& lex, int32_t& value) {
  // A first Term that is NoFactor fails too, so an expression cannot be empty.
  if (Term(lex, value) != Outcome::Value) return Outcome::Fail;
  while (lex.token == Token::Plus || lex.token == Token::Minus) {
    Token op = lex.token;
    lex.Advance();
    int32_t right;
    Outcome outcome = Term(lex, right);
    if (outcome == Outcome::Fail) return Outcome::Fail;
    if (outcome == Outcome::NoFactor) {
      // As in Term: a dangling "+" before a non-factor is dropped, but "2 + + 3" fails.
      if (lex.token == Token::Plus || lex.token == Token::Minus) return Outcome::Fail;
      return Outcome::Value;
    }
    value = Wrap(op == Token::Plus ? static_cast<int64_t>(value) + right
                                   : static_cast<int64_t>(value) - right);
  }
  return Outcome::Value;
}

// Writes out the text of a variable whose integer was written without it.
std::string& WrittenOut(int code) {
  // The decimal text is produced at most once per stale integer: the flag is cleared, so later
  // reads reuse the text.
  InterpreterState& state = State();
  std::string& text = state.variables[static_cast<size_t>(code)];
  IntegerForm& form = state.integerForms[static_cast<size_t>(code)];
  if (form.stale) {
    text.assign(base::DecimalOf(form.value).View());
    form.stale = false;
  }
  return text;
}

}  // namespace

std::string& Variable(int code) {
  std::string& text = WrittenOut(code);
  // The caller may change the text through the returned reference, so the integer form is no
  // longer trusted.
  State().integerForms[static_cast<size_t>(code)].valid = false;
  return text;
}

const std::string& VariableValue(int code) {
  return WrittenOut(code);
}

int NamedVariableCode(std::string_view name) {
  return LookUpName(name);
}

namespace {

// Names are case-insensitive, so "conta" and "CONTA" share a code; a new name takes
// kFirstNamedCode plus the number of names already known.
int LookUpName(std::string_view name) {
  InterpreterState& state = State();
  // Names are looked up on every mention: short ones are upper-cased on the stack.
  char buffer[64];
  std::string longName;
  std::string_view upper;
  // Names of up to 64 bytes are upper-cased in the buffer without allocating; longer ones go
  // through UpperLatin1.
  if (name.size() <= sizeof buffer) {
    for (size_t i = 0; i < name.size(); ++i)
      buffer[i] = static_cast<char>(base::UpperByte(Byte(name, i)));
    upper = std::string_view(buffer, name.size());
  } else {
    longName = base::UpperLatin1(name);
    upper = longName;
  }
  if (auto found = state.variableCodes.find(upper); found != state.variableCodes.end())
    return found->second;
  // At the limit, each mention of a new name writes and speaks the warning again and gets -1.
  if (static_cast<int>(state.variableNames.size()) >= kMaxNames) {
    ++state.volatileReads;
    speech::WriteLineSpeak("Muitas vari\xE1veis no programa (m\xE1ximo 101)");
    return -1;
  }
  int code = kFirstNamedCode + static_cast<int>(state.variableNames.size());
  state.variableNames.emplace_back(upper);
  // The key is copied into the map, since upper may point into the stack buffer.
  state.variableCodes.emplace(std::string(upper), code);
  return code;
}

}  // namespace

// "A = 5" gives the code of 'A' and leaves "= 5"; "AB" or "A1" is rejected, since a one-letter
// variable cannot be followed by a letter or digit.
bool ReadTarget(std::string_view& rest, int& code) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  unsigned char c = Byte(rest, 0);
  if (c == '$') {
    if (!ReadNamedVariable(rest, code)) return false;
  } else if (IsAsciiLetter(c)) {
    if (rest.size() > 1 && (IsAsciiLetter(Byte(rest, 1)) || IsDigit(Byte(rest, 1)))) return false;
    code = base::UpperByte(c);
    rest.remove_prefix(1);
  } else {
    return false;
  }
  rest = base::TrimView(rest);
  return true;
}

bool ReadOperand(std::string_view& rest, std::string& value) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  unsigned char c = Byte(rest, 0);
  // A literal number is taken as text, not evaluated: "-12abc" gives "-12" and leaves "abc", and a
  // lone "-" gives "-".
  if (c == '-' || IsDigit(c)) {
    size_t end = 1;
    while (end < rest.size() && IsDigit(Byte(rest, end))) ++end;
    value.assign(rest.substr(0, end));
    rest.remove_prefix(end);
  } else if (c == '"') {
    value.clear();
    size_t i = 1;
    // A doubled quote inside the string stands for one; a string with no closing quote takes the
    // rest of the text.
    while (i < rest.size()) {
      if (rest[i] == '"') {
        if (i + 1 < rest.size() && rest[i + 1] == '"') {
          value += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      value += rest[i++];
    }
    rest.remove_prefix(i);
  } else if (c == '$') {
    int code;
    if (!ReadNamedVariable(rest, code)) return false;
    value = VariableValue(code);
  } else if (IsAsciiLetter(c)) {
    value = VariableValue(base::UpperByte(c));
    rest.remove_prefix(1);
  } else if (c == '(') {
    std::string_view inner = rest.substr(1);
    int32_t result;
    if (!EvalExpression(inner, result)) return false;
    if (inner.empty() || inner[0] != ')') return false;
    value = base::Decimal(result);
    rest = inner.substr(1);
  } else {
    return false;
  }
  rest = base::TrimView(rest);
  return true;
}

bool ReadChannel(std::string_view& rest, int& channel) {
  rest = base::TrimView(rest);
  // Only one digit follows '#': "#3 x" gives channel 3 and "#3" alone is accepted, while "#12" is
  // rejected.
  if (rest.size() < 2 || rest[0] != '#' || !IsDigit(Byte(rest, 1))) return false;
  if (rest.size() > 2 && rest[2] != ' ') return false;
  channel = rest[1] - '0';
  rest = base::TrimLeftView(rest.substr(2));
  return true;
}

bool ReadListName(std::string_view& rest, std::string& name) {
  rest = base::TrimView(rest);
  if (rest.size() < 2 || rest[0] != '[') return false;
  // A "]" right after "[" belongs to the name instead of ending an empty one.
  size_t close = rest.find(']', 2);
  if (close == std::string_view::npos) return false;
  name.assign(rest.substr(1, close - 1));
  rest.remove_prefix(close + 1);
  return true;
}

bool EvalExpression(std::string_view& rest, int32_t& value) {
  Lexer lex;
  lex.text = rest;
  lex.Advance();
  if (Expression(lex, value) != Outcome::Value) return false;
  // rest resumes at the first token the expression did not use: "2+3) x" gives 5 and leaves ") x".
  rest = rest.substr(lex.pos).substr(0, 9999);
  return true;
}

bool ToInteger(std::string_view text, int32_t& value) {
  // Most values are short plain decimals: up to nine digits, optionally signed, cannot
  // overflow and need none of the general rules below.
  if (!text.empty() && text.size() <= 10) {
    // "-123" has first 1 and three digits, giving -123 without the scanner; ten digits or any
    // other byte fall through to it.
    size_t first = text[0] == '-' ? 1 : 0;
    if (text.size() > first && text.size() - first <= 9) {
      int32_t magnitude = 0;
      size_t i = first;
      for (; i < text.size() && IsDigit(Byte(text, i)); ++i)
        magnitude = magnitude * 10 + (text[i] - '0');
      if (i == text.size()) {
        value = first ? -magnitude : magnitude;
        return true;
      }
    }
  }
  // Every byte must be part of the number, and its digits must fit in 32 bits.
  base::ScannedInteger scan = base::ScanInteger(text, base::HexMarks::DollarXOrZeroX);
  // Empty text, trailing bytes, or more digits than 32 bits hold are not integers.
  if (scan.digits == 0 || scan.end != text.size() || scan.beyond32) return false;
  if (scan.hex) {
    // Hexadecimal numbers cover the 32 bits, as two's complement.
    value = static_cast<int32_t>(scan.negative ? 0u - scan.low32 : scan.low32);
    return true;
  }
  int64_t signedValue =
      scan.negative ? -static_cast<int64_t>(scan.low32) : static_cast<int64_t>(scan.low32);
  // Decimals must fit the signed range: 2147483648 is refused while -2147483648 is accepted.
  if (signedValue < std::numeric_limits<int32_t>::min() ||
      signedValue > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

// Makes all-digit values compare in numeric order as text: "7" and "123" both become 21 characters
// of leading zeros and digits; any other value is only upper-cased.
std::string CompareKey(std::string_view value) {
  std::string key = base::UpperLatin1(value);
  for (char c : key)
    if (!IsDigit(static_cast<unsigned char>(c))) return key;
  key.insert(0, 20, '0');
  if (key.size() > 21) key.erase(0, key.size() - 21);
  return key;
}

bool EvalCondition(std::string_view& rest, bool& truth) {
  rest = base::TrimView(rest);
  if (rest.empty()) return false;
  bool negate = false;
  // A leading negation word, in either of two three-byte spellings, inverts the result after the
  // comparison.
  if (base::StartsWithUpper(rest, "N\xC3O") || base::StartsWithUpper(rest, "NAO")) {
    rest = base::TrimView(rest.substr(3));
    negate = true;
    if (rest.empty()) return false;
  }
  std::string left;
  // The left operand must be followed by an operator.
  if (!ReadOperand(rest, left) || rest.empty()) return false;

  CompareOp op;
  if (!ReadCompareOp(rest, op)) return false;
  rest = base::TrimView(rest);
  if (rest.empty()) return false;

  if (op == CompareOp::In) {
    std::string name;
    if (!ReadListName(rest, name)) return false;
    ++State().volatileReads;  // the list's contents, or its existence, may change
    const ScriptList* list = FindScriptList(name);
    // A list that does not exist fails the condition instead of making it false.
    if (list == nullptr) return false;
    truth = ScriptListContainsKey(*list, CompareKey(left)) != negate;
    rest = base::TrimView(rest);
    return true;
  }

  std::string right;
  if (!ReadOperand(rest, right)) return false;
  truth = CompareValues(op, left, right);
  // The != with negate works as exclusive-or: a true comparison that is negated gives false.
  truth = truth != negate;
  rest = base::TrimView(rest);
  return true;
}

}  // namespace interpreter
