// SEJA: assignment, with its built-in values and functions.
#include <iterator>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/compiler.h"
#include "interpreter/readers.h"
#include "screen/config.h"
#include "screen/screen.h"

namespace interpreter {
namespace {

// Pads single-digit values: 7 becomes "07", while 12 stays "12".
std::string TwoDigits(int value) {
  std::string text = base::Decimal(value);
  return text.size() < 2 ? "0" + text : text;
}

// Pseudo-random numbers: a 32-bit linear congruential generator, so that without
// RANDOMIZA the sequence is the same at every start.
int32_t NextRandom(int32_t n) {
  InterpreterState& state = State();
  state.randomSeed = state.randomSeed * 134775813u + 1u;
  // The 64-bit product of the seed and n is shifted right by 32. With the seed below 2^32 the
  // result stays in 0..n-1. For example, a seed of 0x80000000 with n = 10 gives 5.
  return static_cast<int32_t>(
      (static_cast<uint64_t>(state.randomSeed) * static_cast<uint32_t>(n)) >> 32);
}

// upper must be the whole upper-cased value, so "DATA X" is not built in. PARAMS gives the count
// followed by each parameter: two parameters a and b give "2 a b".
bool BuiltInValue(std::string_view upper, std::string& value) {
  InterpreterState& state = State();
  if (upper == "PARAMS") {
    value = base::Decimal(static_cast<int64_t>(state.params.size()));
    for (const std::string& param : state.params) value += " " + param;
    return true;
  }
  if (upper == "CRLF") {
    value = "\r\n";
    return true;
  }
  // The clock is read only for the four names that need it, not for every SEJA.
  if (upper != "DATA" && upper != "DIA" && upper != "HORA" && upper != "TEMPO") return false;
  int year, month, day, weekday;
  screen::TodayDate(year, month, day, weekday);
  if (upper == "DATA") {
    value = TwoDigits(day) + "/" + TwoDigits(month) + "/" + base::Decimal(year);
    return true;
  }
  if (upper == "DIA") {
    static constexpr const char* kDays[7] = {"Domingo",
                                             "Segunda",
                                             "Ter\xE7"
                                             "a",
                                             "Quarta",
                                             "Quinta",
                                             "Sexta",
                                             "S\xE1"
                                             "bado"};
    // Index 0 is Domingo; % 7 keeps any non-negative weekday inside the table.
    value = kDays[weekday % 7];
    return true;
  }
  int hour, minute, second, hundredths;
  screen::NowTime(hour, minute, second, hundredths);
  if (upper == "HORA") {
    value = TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
    return true;
  }
  if (upper == "TEMPO") {
    // Whole days are taken only from the weekday difference, so the count wraps every week. From
    // an origin on weekday 6 to a now on weekday 1 it counts 1 - 6 + 7 = 2 days. The result is in
    // hundredths of a second since timeOrigin.
    int days = weekday - state.timeOrigin.weekday;
    if (days < 0) days += 7;
    int64_t elapsed = (static_cast<int64_t>(hour + 24 * days) * 3600 + minute * 60 + second) * 100 +
                      hundredths - state.timeOrigin.hundredths;
    value = base::Decimal(static_cast<int32_t>(elapsed));
    return true;
  }
  return false;
}

// Accepts "#n", or three 0/1 characters followed by "#n". For example, "101#65" gives byte 65. A
// leading zero such as "#065", any non-digit, or anything else gives an empty text. The code is
// cut to its low 8 bits, so "#300" gives byte 44.
std::string CharFromKeyText(std::string_view k) {
  if (k.size() > 4 && k[3] == '#') {
    for (int i = 0; i < 3; ++i)
      if (k[i] != '0' && k[i] != '1') return "";
    k.remove_prefix(3);
  }
  if (k.empty() || k[0] != '#') return "";
  // This also turns away "#0", so CHR never yields a zero byte.
  if (k.size() > 1 && k[1] == '0') return "";
  int32_t code;
  if (!ToInteger(k.substr(1), code)) return "";
  // Only plain decimal digits count here.
  for (char c : k.substr(1))
    if (!base::IsDigit(static_cast<unsigned char>(c))) return "";
  return std::string(1, static_cast<char>(static_cast<uint32_t>(code) & 0xFF));
}

// Returns word n, counting from 1 and split at spaces. Each step skips past the first space and
// trims what follows, and a word past the last gives an empty text. For example, n = 2 with "um
// dois tres" gives "dois".
std::string Palavra(int32_t n, std::string s) {
  for (int32_t i = 1; i < n; ++i) {
    size_t space = s.find(' ');
    if (space == std::string::npos) {
      s.clear();
      break;
    }
    s = base::Trim(std::string_view(s).substr(space + 1));
  }
  size_t space = s.find(' ');
  if (space != std::string::npos) s.erase(space, 999);
  return s;
}

enum class Function { Tamanho, Maiusc, Trim, Pos, Rand, Palavra, Chr, Asc, Config };

struct FunctionWord {
  // The trailing space means a bare "TAMANHO" with no operand is not a function, and SEJA treats
  // it as a plain value.
  std::string_view word;  // with its trailing space
  Function function;
  // 1 or 2; the second operand, b, is read only when this is 2.
  int operands;
};

constexpr FunctionWord kFunctions[] = {
    {"TAMANHO ", Function::Tamanho, 1}, {"MAIUSC ", Function::Maiusc, 1},
    {"TRIM ", Function::Trim, 1},       {"POS ", Function::Pos, 2},
    {"RAND ", Function::Rand, 1},       {"PALAVRA ", Function::Palavra, 2},
    {"CHR ", Function::Chr, 1},         {"ASC ", Function::Asc, 1},
    {"CONFIG ", Function::Config, 2},
};

bool ApplyFunction(Function function, std::string_view a, std::string_view b, std::string& value) {
  switch (function) {
    case Function::Tamanho:
      value = base::Decimal(static_cast<int64_t>(a.size()));
      return true;
    case Function::Maiusc:
      value = base::UpperLatin1(a);
      return true;
    case Function::Trim:
      value = base::Trim(a);
      return true;
    case Function::Pos: {
      // An empty needle gives "0". Positions count from 1: a = "b" in b = "abc" gives "2".
      size_t at = a.empty() ? std::string::npos : b.find(a);
      value = at == std::string::npos ? "0" : base::Decimal(static_cast<int64_t>(at) + 1);
      return true;
    }
    case Function::Rand: {
      int32_t n;
      if (!ToInteger(a, n)) return false;
      // A count below 1 (zero or negative) gives 0.
      value = base::Decimal(n >= 1 ? NextRandom(n) : 0);
      return true;
    }
    case Function::Palavra: {
      int32_t n;
      if (!ToInteger(a, n) || n < 1) return false;
      value = Palavra(n, std::string(b));
      return true;
    }
    case Function::Chr:
      value = CharFromKeyText(a);
      return true;
    case Function::Asc:
      // Only a one-byte text is converted. The "#n" form it returns is the one CHR reads back: "A"
      // gives "#65".
      value = a.size() == 1 ? "#" + base::Decimal(static_cast<unsigned char>(a[0])) : std::string();
      return true;
    case Function::Config:
      // A setting of the shared configuration file: section, key; empty when absent.
      value = screen::ConfigRead(a, b);
      return true;
  }
  return false;
}

}  // namespace

// The same six names that BuiltInValue answers.
bool IsSejaBuiltInWord(std::string_view upper) {
  return upper == "PARAMS" || upper == "CRLF" || upper == "DATA" || upper == "DIA" ||
         upper == "HORA" || upper == "TEMPO";
}

// Returns an index into kFunctions, or -1 with wordLength and operands left unchanged. The index
// is what SejaFunctionValue takes back.
int SejaFunctionOf(std::string_view upper, size_t& wordLength, int& operands) {
  for (size_t i = 0; i < std::size(kFunctions); ++i) {
    if (upper.substr(0, kFunctions[i].word.size()) != kFunctions[i].word) continue;
    wordLength = kFunctions[i].word.size();
    operands = kFunctions[i].operands;
    return static_cast<int>(i);
  }
  return -1;
}

bool SejaFunctionValue(int function, std::string_view a, std::string_view b, std::string& value) {
  // function must be an index that SejaFunctionOf returned; there is no range check.
  return ApplyFunction(kFunctions[static_cast<size_t>(function)].function, a, b, value);
}

// The order is fixed: the target, an optional "=", the built-in names (matching the whole text),
// the function words (matching a prefix), and finally a plain operand. In the last case the value
// is stored even when text remains, but the command then returns false.
bool CmdSeja(std::string_view argument) {
  std::string_view rest = argument;
  int target;
  if (!ReadTarget(rest, target) || rest.empty()) return false;
  if (rest[0] == '=') rest = base::TrimView(rest.substr(1));
  if (rest.empty()) return false;

  std::string upper = base::UpperLatin1(rest);
  std::string value;
  if (BuiltInValue(upper, value)) {
    Variable(target) = std::move(value);
    return true;
  }
  for (const FunctionWord& function : kFunctions) {
    if (upper.compare(0, function.word.size(), function.word) != 0) continue;
    std::string_view operands = base::TrimView(rest.substr(function.word.size()));
    std::string a, b;
    if (!ReadOperand(operands, a)) return false;
    if (function.operands == 2 && !ReadOperand(operands, b)) return false;
    // Extra text after a function's operands fails the command before anything is stored.
    if (!operands.empty()) return false;
    if (!ApplyFunction(function.function, a, b, value)) return false;
    Variable(target) = std::move(value);
    return true;
  }
  if (!ReadOperand(rest, value)) return false;
  Variable(target) = std::move(value);
  return rest.empty();
}

}  // namespace interpreter
