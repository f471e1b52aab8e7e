// Text and arithmetic commands that change a variable in place: SOMA, SUBTRAI,
// MULTIPLICA, DIVIDE, CONCATENA, COPIA, DELETA, SUBSTITUI, and RANDOMIZA.
#include <algorithm>
#include <limits>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "interpreter/text_ops.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

int32_t Wrap(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// An operand that must be an integer.
bool ReadInteger(std::string_view& rest, int32_t& value) {
  std::string text;
  return ReadOperand(rest, text) && ToInteger(text, value);
}

// The bounds of COPIA and DELETA are trimmed before they are converted.
bool ReadTrimmedInteger(std::string_view& rest, int32_t& value) {
  std::string text;
  return ReadOperand(rest, text) && ToInteger(base::TrimView(text), value);
}

enum class Arithmetic : uint8_t { Subtract, Multiply, Divide };

bool RunArithmetic(Arithmetic kind, std::string_view argument) {
  std::string_view rest = argument;
  int code;
  if (!ReadTarget(rest, code) || rest.empty()) return false;
  std::string& variable = Variable(code);
  int32_t value, n;
  if (!ToInteger(variable, value) || !ReadInteger(rest, n)) return false;
  int32_t result;
  switch (kind) {
    case Arithmetic::Subtract:
      result = Wrap(static_cast<int64_t>(value) - n);
      break;
    case Arithmetic::Multiply:
      result = Wrap(static_cast<int64_t>(value) * n);
      break;
    case Arithmetic::Divide:
      if (n == 0) {
        speech::WriteLineSpeak("Divis\xE3o por zero");
        return false;
      }
      // In 64 bits, so that the smallest integer divided by -1 wraps instead of trapping.
      result = Wrap(static_cast<int64_t>(value) / n);
      break;
  }
  variable = base::Decimal(result);
  return rest.empty();
}

}  // namespace

bool SumTrailingNumber(std::string& text, int32_t n) {
  size_t digits = text.size();
  while (digits > 0 && base::IsDigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  size_t tail = digits;
  if (tail > 0 && text[tail - 1] == '-') --tail;
  // A counter's usual form, a plain number at the end growing, is added to where it is.
  int32_t sum;
  if (tail == digits && base::AddToPlainDecimal(text, digits, n, sum)) return true;
  std::string_view tailText = std::string_view(text).substr(tail);
  int32_t value = 0;
  // A trailing number too long for 32 bits cannot be counted on.
  bool hasDigits = digits < text.size();
  if (hasDigits && !ToInteger(tailText, value)) return false;
  text.replace(tail, std::string::npos,
               base::DecimalOf(Wrap(static_cast<int64_t>(value) + n)).View());
  return true;
}

std::string CopyRange(std::string_view text, int32_t from, int32_t to) {
  int64_t length = static_cast<int64_t>(to) - from + 1;
  int64_t start = from < 1 ? 1 : from;
  if (start > static_cast<int64_t>(text.size()) || length <= 0) return std::string();
  return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

void DeleteRange(std::string& text, int32_t from, int32_t count) {
  if (from < 1 || static_cast<size_t>(from) > text.size() || count <= 0) return;
  text.erase(static_cast<size_t>(from) - 1, static_cast<size_t>(count));
}

bool ReplaceFromEnd(std::string& text, std::string_view old, std::string_view replacement,
                    size_t maxBytes) {
  const size_t k = old.size();
  if (k == 0) {
    // Every position matches: the new text goes before every byte and at the end.
    if ((text.size() + 1) > maxBytes / (replacement.size() + 1)) return false;
    std::string out;
    out.reserve(text.size() + (text.size() + 1) * replacement.size());
    for (char c : text) {
      out += replacement;
      out += c;
    }
    out += replacement;
    text = std::move(out);
    return true;
  }
  if (text.size() < k) return true;
  // The scan goes from the end to the start. Bytes before the current position are
  // still the original ones; what lies from it onwards is already final and is kept
  // reversed in `done`, so that putting text in front of it is an append. The window at
  // position p is the original byte there followed by the first k - 1 bytes of `done`,
  // which may belong to a replacement just made.
  std::string done(text.rbegin(), text.rbegin() + static_cast<std::ptrdiff_t>(k - 1));
  const std::string reversed(replacement.rbegin(), replacement.rend());
  for (size_t p = text.size() - k + 1; p >= 1; --p) {
    const char first = text[p - 1];
    bool match = first == old[0] && done.size() >= k - 1;
    for (size_t i = 1; match && i < k; ++i) match = done[done.size() - i] == old[i];
    if (match) {
      done.resize(done.size() - (k - 1));
      done += reversed;
      if (done.size() + p > maxBytes) return false;
    } else {
      done += first;
    }
  }
  text.assign(done.rbegin(), done.rend());
  return true;
}

bool CmdSoma(std::string_view argument) {
  std::string_view rest = argument;
  int code;
  int32_t n;
  if (!ReadTarget(rest, code) || rest.empty() || !ReadInteger(rest, n)) return false;
  return SumTrailingNumber(Variable(code), n);
}

bool CmdSubtrai(std::string_view argument) {
  return RunArithmetic(Arithmetic::Subtract, argument);
}
bool CmdMultiplica(std::string_view argument) {
  return RunArithmetic(Arithmetic::Multiply, argument);
}
bool CmdDivide(std::string_view argument) {
  return RunArithmetic(Arithmetic::Divide, argument);
}

bool CmdConcatena(std::string_view argument) {
  std::string_view rest = argument;
  int code;
  std::string value;
  if (!ReadTarget(rest, code) || !ReadOperand(rest, value) || !rest.empty()) return false;
  std::string& variable = Variable(code);
  if (variable.size() + value.size() > State().maxValueBytes) return false;
  variable += value;
  return true;
}

bool CmdCopia(std::string_view argument) {
  std::string_view rest = argument;
  int target, source;
  int32_t from, to;
  if (!ReadTarget(rest, target) || !ReadTarget(rest, source) || !ReadTrimmedInteger(rest, from) ||
      !ReadTrimmedInteger(rest, to))
    return false;
  Variable(target) = CopyRange(Variable(source), from, to);
  return true;
}

bool CmdDeleta(std::string_view argument) {
  std::string_view rest = argument;
  int code;
  int32_t from, count;
  if (!ReadTarget(rest, code) || !ReadTrimmedInteger(rest, from) ||
      !ReadTrimmedInteger(rest, count))
    return false;
  DeleteRange(Variable(code), from, count);
  return true;
}

bool CmdSubstitui(std::string_view argument) {
  std::string_view rest = argument;
  int code;
  std::string old, replacement;
  if (!ReadTarget(rest, code) || !ReadOperand(rest, old) || !ReadOperand(rest, replacement))
    return false;
  std::string text = Variable(code);
  if (!ReplaceFromEnd(text, old, replacement, State().maxValueBytes)) return false;
  Variable(code) = std::move(text);
  return true;
}

bool CmdRandomiza(std::string_view argument) {
  if (!argument.empty()) return false;
  int hour, minute, second, hundredths;
  screen::NowTime(hour, minute, second, hundredths);
  State().randomSeed =
      static_cast<uint32_t>(((hour * 60 + minute) * 60 + second) * 100 + hundredths);
  return true;
}

}  // namespace interpreter
