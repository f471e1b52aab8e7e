// A line of the program as the compiler leaves it: its handler and its operands read
// once, so that running it reads no text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/compare.h"

namespace interpreter {

using Handler = bool (*)(std::string_view argument);

enum class LineKind : uint8_t { Blank, Comment, Label, Command };

// Integer expressions run as a stack code: numbers and variables push, operators pop.
enum class StepKind : uint8_t { Number, Letter, Named, Negate, Add, Subtract, Multiply, Divide };
struct Step {
  StepKind kind = StepKind::Number;
  int32_t value = 0;  // the number, the letter's code or the name's symbol
};

// One value as the operand reader reads it.
enum class OperandKind : uint8_t { Literal, Letter, Named, Expression };
struct Operand {
  OperandKind kind = OperandKind::Literal;
  bool integral = false;   // a literal that reads as an integer: `integer` holds it
  bool canonical = false;  // ... and is written as that integer's decimal form
  int32_t integer = 0;
  int32_t index = 0;        // the letter's code or the name's symbol
  std::string text;         // the literal's bytes
  std::vector<Step> steps;  // the expression's code
};

// A variable to be written: a letter's code, or a name's symbol.
struct VariableRef {
  bool named = false;
  int32_t index = 0;
};

struct Condition {
  bool negate = false;
  CompareOp op = CompareOp::Equal;
  Operand left, right;
  std::string list;  // EM: the list's name
};

enum class Op : uint8_t {
  Nothing,  // blank line, comment, label
  Text,     // the handler reads the argument text
  Seja,
  SejaFunction,
  Soma,
  Concatena,
  Copia,
  Se,
  Enquanto,
  Repete,
  FimEnquanto,
  FimRepete,
  FimOther,
  Senao,
  Desvia,
  Chama,
  Retorna,
  ListaAdiciona,
  Substitui,
};

struct Instruction {
  Op op = Op::Nothing;
  LineKind kind = LineKind::Blank;
  uint8_t function = 0;  // SEJA's function
  bool linked = false;   // `jump` holds the program's answer
  // The program's answer for this line, filled in when the whole program is known: the
  // block end that ENQUANTO, REPETE and SENÃO skip to, the loop head of FIM ENQUANTO and
  // FIM REPETE, the label line of DESVIA and CHAMA; 0 when there is none.
  int32_t jump = 0;
  Handler handler = nullptr;  // nullptr: not in the command table
  std::string word;           // upper-cased command word
  std::string argument;       // trimmed argument text
  VariableRef target, source;
  // The operands in the order the command reads them; DESVIA and CHAMA keep the label's
  // name as a literal, LISTA ... ADICIONA the list's name after the value.
  std::vector<Operand> operands;
  std::unique_ptr<Condition> condition;
  std::unique_ptr<Instruction> tail;  // one-line SE: the command after the condition
};

}  // namespace interpreter
