/*
 * Evaluates the comparison in a condition. ReadCompareOp takes the operator off the front of the
 * text, and CompareValues then decides whether it holds for two value texts. Same, contains,
 * begins and ends compare raw bytes. The ordering operators instead get a negative, zero or
 * positive order from CompareKeys and pass it through OrderHolds. CompareKeys compares two
 * all-digit texts by numeric value and two other texts byte by byte, ignoring case.
 */
#include "interpreter/compare.h"

#include <algorithm>

#include "base/bytes.h"
#include "interpreter/readers.h"

namespace interpreter {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view text) {
  // The empty text passes this test, so two empty values take the numeric branch of CompareKeys.
  for (char c : text)
    if (!base::IsDigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool ReadCompareOp(std::string_view& rest, CompareOp& op) {
  struct OpText {
    std::string_view text;
    CompareOp op;
  };
  // The order matters: "*=*" must be tried before "*=" and "=*", and every two-byte operator
  // before the one-byte '=', '<' and '>' below. For example, "==" must not be read as '=' followed
  // by "=".
  static constexpr OpText kOperators[] = {
      {">=", CompareOp::Ge},     {"<=", CompareOp::Le},        {"==", CompareOp::Same},
      {"<>", CompareOp::Differ}, {"*=*", CompareOp::Contains}, {"=*", CompareOp::Begins},
      {"*=", CompareOp::Ends},
  };
  for (const OpText& candidate : kOperators) {
    if (StartsWith(rest, candidate.text)) {
      op = candidate.op;
      rest.remove_prefix(candidate.text.size());
      return true;
    }
  }
  if (base::StartsWithUpper(rest, "EM")) {
    op = CompareOp::In;
    rest.remove_prefix(2);
    return true;
  }
  if (rest.empty() || (rest[0] != '=' && rest[0] != '<' && rest[0] != '>')) return false;
  // A single '=' is Equal, an ordering operator, and differs from "==" (Same, exact bytes). For
  // example, "007" = "7" and "abc" = "ABC" both hold, while "007" == "7" does not.
  op = rest[0] == '=' ? CompareOp::Equal : rest[0] == '<' ? CompareOp::Less : CompareOp::Greater;
  rest.remove_prefix(1);
  return true;
}

bool IsOrdering(CompareOp op) {
  return op == CompareOp::Equal || op == CompareOp::Differ || op == CompareOp::Less ||
         op == CompareOp::Greater || op == CompareOp::Le || op == CompareOp::Ge;
}

int CompareKeys(std::string_view a, std::string_view b) {
  bool digitsA = AllDigits(a), digitsB = AllDigits(b);
  if (digitsA && digitsB) {
    // Twenty zeros for the empty text, else the last 21 digits padded to 21: the empty
    // text is below every number, and numbers compare by value.
    if (a.empty() || b.empty()) return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
    // Only the last 21 digits take part.
    if (a.size() > 21) a.remove_prefix(a.size() - 21);
    if (b.size() > 21) b.remove_prefix(b.size() - 21);
    while (!a.empty() && a[0] == '0') a.remove_prefix(1);
    while (!b.empty() && b[0] == '0') b.remove_prefix(1);
    // Once leading zeros are stripped, the longer digit run is the larger number. For example,
    // "100" against "99" gives 1, and "0042" against "42" gives 0.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  // A number against a non-number is ordered by their CompareKey forms.
  if (digitsA || digitsB) return CompareKey(a).compare(CompareKey(b));
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    unsigned char x = base::UpperByte(static_cast<unsigned char>(a[i]));
    unsigned char y = base::UpperByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one comes first, so "AB" is below "ABC".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool OrderHolds(CompareOp op, int order) {
  switch (op) {
    case CompareOp::Equal:
      return order == 0;
    case CompareOp::Differ:
      return order != 0;
    case CompareOp::Less:
      return order < 0;
    case CompareOp::Greater:
      return order > 0;
    case CompareOp::Le:
      return order <= 0;
    case CompareOp::Ge:
      return order >= 0;
    // Non-ordering operators never hold here.
    default:
      return false;
  }
}

bool CompareValues(CompareOp op, std::string_view left, std::string_view right) {
  switch (op) {
    case CompareOp::Same:
      return left == right;
    case CompareOp::Contains:
      // An empty right side never matches for contains, begins or ends, although find and a prefix
      // test would both accept it.
      return !right.empty() && left.find(right) != std::string_view::npos;
    case CompareOp::Begins:
      return !right.empty() && StartsWith(left, right);
    case CompareOp::Ends:
      return !right.empty() && left.size() >= right.size() &&
             left.substr(left.size() - right.size()) == right;
    default:
      return OrderHolds(op, CompareKeys(left, right));
  }
}

}  // namespace interpreter
