// The script checker: what can be told about a script from its text alone, before it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace interpreter {

enum class FindingKind : uint8_t { Error, Warning };

// One thing found, on one line; the message is Portuguese, in Windows-1252.
struct Finding {
  int32_t line = 0;
  FindingKind kind = FindingKind::Error;
  std::string message;
};

// Checks a script's lines (as the interpreter stores them: line 1 first) for labels defined
// more than once, DESVIA and CHAMA to a written label that no line defines, command words
// the interpreter does not know, block ends without a head and heads without an end, and
// lines after an unconditional jump that nothing can reach (a warning).  Labels made while
// the script runs (in a variable, through CMD) are beyond it.  Findings come in line order.
std::vector<Finding> VerifyScript(const std::vector<std::string>& lines);

// The labels defined more than once, one message each naming every line that defines it
// (the first definition is the one jumps reach); empty when there is none.
std::vector<Finding> DuplicateLabels(const std::vector<std::string>& lines);

}  // namespace interpreter
