// Argument readers: variables, operands, channels, list names, expressions, conditions.
//
// Each reader works on the remaining argument text and consumes what it read from its
// front; false means the reader failed and the handler fails with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
