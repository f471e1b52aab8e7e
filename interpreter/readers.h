// Argument readers: variables, operands, channels, list names, expressions, conditions.
//
// Each reader works on the remaining argument text and consumes what it read from its
// front; false means the reader failed and the handler fails with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace interpreter {

// A variable to be written; gives its code (65..90 letters, 91.. named).
bool ReadTarget(std::string_view& rest, int& code);
// One value: a number literal, a quoted string, a variable or a parenthesised expression.
bool ReadOperand(std::string_view& rest, std::string& value);
// "#d": a channel digit.
bool ReadChannel(std::string_view& rest, int& channel);
// "[name]": a list name; the text after "]" is left untrimmed.
bool ReadListName(std::string_view& rest, std::string& name);
// An integer expression at the front; rest becomes the text from the first unused token.
bool EvalExpression(std::string_view& rest, int32_t& value);

// One token of an integer expression, as the evaluator and the compiler both read it:
// blanks are skipped from next, pos becomes the token's start and next the place after
// it. A number's digits are read as an unsigned 32-bit number and wrapped into number.
// False for a byte that is neither a number nor one of "()*+-/": the caller reads it
// (a "$" name or a letter), with next just after it. Token is the caller's own kind,
// which names Number, Open, Close, Times, Plus, Minus, Divide and End.
template <typename Token>
bool ReadExpressionToken(std::string_view text, size_t& pos, size_t& next, Token& token,
                         int32_t& number) {
  pos = next;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  next = pos;
  if (pos >= text.size()) {
    token = Token::End;
    return true;
  }
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  next = pos + 1;
  switch (c) {
    case '(':
      token = Token::Open;
      return true;
    case ')':
      token = Token::Close;
      return true;
    case '*':
      token = Token::Times;
      return true;
    case '+':
      token = Token::Plus;
      return true;
    case '-':
      token = Token::Minus;
      return true;
    case '/':
      token = Token::Divide;
      return true;
    default:
      break;
  }
  if (!base::IsDigit(c)) return false;
  uint32_t value = 0;
  size_t i = pos;
  while (i < text.size() && byte(i) >= '0' && byte(i) <= '9')
    value = value * 10u + (byte(i++) - '0');
  number = static_cast<int32_t>(value);
  next = i;
  token = Token::Number;
  return true;
}
// The integer conversion of values.
bool ToInteger(std::string_view text, int32_t& value);
// The comparison form of a value.
std::string CompareKey(std::string_view value);
// A condition at the front; rest becomes the trimmed text after it.
bool EvalCondition(std::string_view& rest, bool& truth);

// The variable slot of a code, to be written (the integer form kept beside it is dropped).
std::string& Variable(int code);
// The text of a variable, to be read only.
const std::string& VariableValue(int code);
// The code of a named variable, entering the name when new; -1 when the table is full
// (the complaint has then been written and spoken).
int NamedVariableCode(std::string_view name);

}  // namespace interpreter
