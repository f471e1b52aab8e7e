// The comparison of a condition (SE, ENQUANTO): its operators and how two values compare,
// shared by the condition's reader and its compiled form.
#pragma once

#include <cstdint>
#include <string_view>

namespace interpreter {

enum class CompareOp : uint8_t {
  Ge,
  Le,
  Same,
  Differ,
  Contains,
  Begins,
  Ends,
  In,
  Equal,
  Less,
  Greater,
};

// The operator at the front of `rest` (two-byte operators before one-byte ones, EM in any
// case), taken off it; false when none is there.
bool ReadCompareOp(std::string_view& rest, CompareOp& op);

// True for the operators that order their values (=, <>, <, >, <=, >=).
bool IsOrdering(CompareOp op);

// The order of two values by their comparison forms (CompareKey(a) against CompareKey(b)),
// without building the forms for the usual cases: two numbers, or two texts.
int CompareKeys(std::string_view a, std::string_view b);

// Whether an ordering operator holds for an order (negative, zero or positive).
bool OrderHolds(CompareOp op, int order);

// Whether `left OP right` holds, for every operator but EM.
bool CompareValues(CompareOp op, std::string_view left, std::string_view right);

}  // namespace interpreter
