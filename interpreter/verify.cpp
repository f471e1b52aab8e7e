// The script checker: labels, jumps, command words, blocks and unreachable lines.  Each
// line is read by the compiler, as it will be when the script is loaded; what the compiler
// leaves as text (a condition it cannot read) is read here from the words.
#include "interpreter/verify.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/compiler.h"
#include "interpreter/instruction.h"

namespace interpreter {
namespace {

// A word of a line and where it starts; a quoted text ("a ""b"" c") is one word.
struct Word {
  std::string_view text;
  size_t at = 0;
};

std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t start = i;
    if (line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')) break;
        i += line[i] == '"' ? 2 : 1;
      }
      if (i < line.size()) ++i;
    }
    while (i < line.size() && line[i] != ' ') ++i;
    words.push_back({line.substr(start, i - start), start});
  }
  return words;
}

bool IsCommandWord(std::string_view word) {
  return !word.empty() && FindHandler(base::UpperLatin1(word)) != nullptr;
}

std::string Upper(std::string_view text) {
  return base::UpperLatin1(text);
}

bool IsSenao(std::string_view upperWord) {
  return upperWord == "SENAO" || upperWord == "SEN\xC3O";
}

// What a line is: the compiler's reading of it, and where jumps can find it.
struct Line {
  Instruction code;
  std::string_view trimmed;
  bool blank = false;          // empty or a comment
  bool label = false;          // "@" in its first byte: a label jumps can reach
  bool indentedLabel = false;  // "@" after spaces: it runs, but no jump finds it
};

Line ReadLine(std::string_view raw) {
  Line line;
  line.code = CompileLine(raw);
  line.trimmed = base::TrimView(raw);
  line.blank = line.code.kind == LineKind::Blank || line.code.kind == LineKind::Comment;
  line.label = line.code.kind == LineKind::Label && !raw.empty() && raw[0] == '@';
  line.indentedLabel = line.code.kind == LineKind::Label && !line.label;
  return line;
}

// A one-line SE whose condition the compiler could not read: its command is taken to be
// the first word after the condition that is a command word.  Empty for a block SE.
std::string_view SeTail(std::string_view argument) {
  for (const Word& word : SplitWords(argument))
    if (IsCommandWord(word.text)) return argument.substr(word.at);
  return {};
}

// The command a one-line SE runs when its condition holds (nested SE followed to the
// last); `held` keeps a tail read from text alive.  nullptr for a block SE.
const Instruction* SeCommand(const Instruction& se, std::unique_ptr<Instruction>& held) {
  const Instruction* line = &se;
  while (line->word == "SE") {
    if (line->op == Op::Se) {
      if (!line->tail) return nullptr;
      line = line->tail.get();
      continue;
    }
    std::string_view tail = SeTail(line->argument);
    if (tail.empty()) return nullptr;
    held = std::make_unique<Instruction>(CompileLine(tail));
    line = held.get();
  }
  return line;
}

bool IsBlockSe(const Instruction& code) {
  std::unique_ptr<Instruction> held;
  return code.word == "SE" && SeCommand(code, held) == nullptr;
}

// The jump a line makes, when it makes one: DESVIA or CHAMA on its own or as the command of
// a one-line SE (nested SE included).  conditional tells which.
struct Jump {
  std::string word;
  std::string argument;
  std::string label;  // the label's upper-cased name when the compiler read it
  bool conditional = false;
};

bool FindJump(const Line& line, Jump& jump) {
  std::unique_ptr<Instruction> held;
  const Instruction* code = &line.code;
  bool conditional = code->word == "SE";
  if (conditional) code = SeCommand(line.code, held);
  if (code == nullptr || (code->word != "DESVIA" && code->word != "CHAMA")) return false;
  jump = {code->word, code->argument, {}, conditional};
  if (code->op == Op::Desvia || code->op == Op::Chama) jump.label = code->operands[0].text;
  return true;
}

// The block a FIM line closes ("FIM SE", "FIM ENQUANTO", "FIM REPETE"), upper-cased; empty
// for any other line.
std::string BlockEnd(const Instruction& code) {
  if (code.word != "FIM") return {};
  return "FIM " + Upper(code.argument);
}

class Checker {
 public:
  explicit Checker(const std::vector<std::string>& lines) : raw_(lines) {
    for (const std::string& text : raw_) lines_.push_back(ReadLine(text));
    for (size_t i = 0; i < raw_.size(); ++i)
      if (lines_[i].label) labels_[Upper(std::string_view(raw_[i]).substr(1))].push_back(Number(i));
  }

  std::vector<Finding> Run() {
    Labels(/*everyLine=*/true);
    Jumps();
    Words();
    Blocks();
    Unreachable();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings_;
  }

  std::vector<Finding> Duplicates() {
    Labels(/*everyLine=*/false);
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings_;
  }

 private:
  static int32_t Number(size_t index) { return static_cast<int32_t>(index + 1); }

  void Add(int32_t line, FindingKind kind, std::string message) {
    findings_.push_back({line, kind, std::move(message)});
  }

  // Every line of a label defined more than once; with everyLine false, one finding per
  // label, on its second definition.
  void Labels(bool everyLine) {
    for (const auto& [name, lines] : labels_) {
      if (lines.size() < 2) continue;
      std::string where;
      for (int32_t line : lines) where += (where.empty() ? "" : ", ") + std::to_string(line);
      std::string message = "r\xF3tulo " + raw_[static_cast<size_t>(lines.front() - 1)] +
                            " definido mais de uma vez (linhas " + where +
                            "); DESVIA e CHAMA v\xE3o ao da linha " + std::to_string(lines.front());
      if (!everyLine) {
        Add(lines[1], FindingKind::Warning, message);
        continue;
      }
      for (int32_t line : lines) Add(line, FindingKind::Error, message);
    }
  }

  void Jumps() {
    for (size_t i = 0; i < lines_.size(); ++i) {
      Jump jump;
      if (!FindJump(lines_[i], jump)) continue;
      if (jump.argument.empty()) {
        Add(Number(i), FindingKind::Error, jump.word + " sem r\xF3tulo");
        continue;
      }
      // A name held in a variable is known only when the line runs.
      if (jump.argument[0] != '@') continue;
      if (jump.label.empty()) {
        Add(Number(i), FindingKind::Error,
            jump.word + " para um nome de r\xF3tulo com espa\xE7o: " + jump.argument);
      } else if (labels_.find(jump.label) == labels_.end()) {
        Add(Number(i), FindingKind::Error,
            jump.word + " para um r\xF3tulo que n\xE3o existe: " + jump.argument);
      }
    }
  }

  void Words() {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.indentedLabel)
        Add(Number(i), FindingKind::Warning,
            "aviso: r\xF3tulo recuado, que DESVIA e CHAMA n\xE3o acham: " +
                std::string(line.trimmed));
      if (line.blank || line.label || line.indentedLabel) continue;
      if (line.code.handler == nullptr) {
        Add(Number(i), FindingKind::Error, "comando desconhecido: " + line.code.word);
        continue;
      }
      // The command a one-line SE runs, as the compiler read it.
      for (const Instruction* tail = line.code.tail.get(); tail != nullptr;
           tail = tail->tail.get()) {
        if (tail->kind == LineKind::Command && tail->handler == nullptr)
          Add(Number(i), FindingKind::Error, "comando desconhecido: " + tail->word);
      }
    }
  }

  // Each end closes the nearest open head of its kind; SENÃO needs an open SE block.
  void Blocks() {
    struct Kind {
      std::string head;      // the command word that opens the block
      std::string headName;  // how messages name the head
      std::string end;       // the normalised line that closes it
      std::vector<int32_t> open;
    };
    Kind kinds[] = {{"SE", "SE de bloco", "FIM SE", {}},
                    {"ENQUANTO", "ENQUANTO", "FIM ENQUANTO", {}},
                    {"REPETE", "REPETE", "FIM REPETE", {}}};
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.blank || line.label || line.indentedLabel) continue;
      if (IsSenao(line.code.word)) {
        if (kinds[0].open.empty())
          Add(Number(i), FindingKind::Error, "SEN\xC3O sem um SE de bloco acima");
        continue;
      }
      std::string end = BlockEnd(line.code);
      for (Kind& kind : kinds) {
        if (line.code.word == kind.head && (kind.head != "SE" || IsBlockSe(line.code)))
          kind.open.push_back(Number(i));
        if (end != kind.end) continue;
        if (kind.open.empty()) {
          Add(Number(i), FindingKind::Error, kind.end + " sem um " + kind.headName + " acima");
        } else {
          kind.open.pop_back();
        }
      }
    }
    for (const Kind& kind : kinds)
      for (int32_t line : kind.open)
        Add(line, FindingKind::Error, kind.headName + " sem " + kind.end + " abaixo");
  }

  // After DESVIA, RETORNA or TERMINA on a line of their own, the next line runs only when a
  // jump or a block's end lands there: a label, SENÃO, FIM or an ENQUANTO head.
  void Unreachable() {
    std::string jumpWord;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.blank) continue;
      const std::string& word = line.code.word;
      if (!jumpWord.empty() && !line.label && !IsSenao(word) && word != "FIM" && word != "ENQUANTO")
        Add(Number(i), FindingKind::Warning,
            "aviso: linha que nunca executa (vem depois de " + jumpWord +
                " e n\xE3o tem r\xF3tulo)");
      jumpWord.clear();
      if (word == "DESVIA" || word == "RETORNA" || word == "TERMINA") jumpWord = word;
    }
  }

  const std::vector<std::string>& raw_;
  std::vector<Line> lines_;
  // Upper-cased label names (every byte after "@", trailing spaces included) and their lines.
  std::map<std::string, std::vector<int32_t>> labels_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> VerifyScript(const std::vector<std::string>& lines) {
  return Checker(lines).Run();
}

std::vector<Finding> DuplicateLabels(const std::vector<std::string>& lines) {
  return Checker(lines).Duplicates();
}

}  // namespace interpreter
