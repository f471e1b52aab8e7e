// The script checker: labels, jumps, command words, blocks and unreachable lines, read from
// the text as the run loop would read it.
#include "interpreter/verify.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "base/bytes.h"
#include "interpreter/commands.h"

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

// The line trimmed and upper-cased, with every run of spaces reduced to one.
std::string Normalised(std::string_view line) {
  std::string out;
  for (char c : base::TrimView(line)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return Upper(out);
}

bool IsSenao(std::string_view upperWord) {
  return upperWord == "SENAO" || upperWord == "SEN\xC3O";
}

// What a line is, read as the run loop reads it.
struct Line {
  std::string_view trimmed;
  std::string word;            // the upper-cased command word
  std::string_view argument;   // trimmed
  bool blank = false;          // empty or a comment
  bool label = false;          // "@" in its first byte: a label jumps can reach
  bool indentedLabel = false;  // "@" after spaces: it runs, but no jump finds it
};

Line ReadLine(std::string_view raw) {
  Line line;
  line.trimmed = base::TrimView(raw);
  if (line.trimmed.empty() || line.trimmed[0] == '*') {
    line.blank = true;
    return line;
  }
  if (line.trimmed[0] == '@') {
    line.label = !raw.empty() && raw[0] == '@';
    line.indentedLabel = !line.label;
    return line;
  }
  size_t space = line.trimmed.find(' ');
  line.word = Upper(line.trimmed.substr(0, space));
  if (space != std::string_view::npos)
    line.argument = base::TrimView(line.trimmed.substr(space + 1));
  return line;
}

// A one-line SE's command: the first word after the condition that is a command word; the
// rest of the line from there.  Empty for a block SE.
std::string_view SeTail(std::string_view argument) {
  for (const Word& word : SplitWords(argument))
    if (IsCommandWord(word.text)) return argument.substr(word.at);
  return {};
}

// The jump a line makes, when it makes one: DESVIA or CHAMA on its own or as the command of
// a one-line SE (nested SE included).  conditional tells which.
struct Jump {
  std::string word;
  std::string_view argument;
  bool conditional = false;
};

bool FindJump(const Line& line, Jump& jump) {
  std::string word = line.word;
  std::string_view argument = line.argument;
  bool conditional = false;
  while (word == "SE") {
    std::string_view tail = SeTail(argument);
    if (tail.empty()) return false;
    conditional = true;
    size_t space = tail.find(' ');
    word = Upper(tail.substr(0, space));
    argument = space == std::string_view::npos ? std::string_view{}
                                               : base::TrimView(tail.substr(space + 1));
  }
  if (word != "DESVIA" && word != "CHAMA") return false;
  jump = {word, argument, conditional};
  return true;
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
      std::string_view name = jump.argument.substr(1);
      if (name.find(' ') != std::string_view::npos) {
        Add(Number(i), FindingKind::Error,
            jump.word + " para um nome de r\xF3tulo com espa\xE7o: " + std::string(jump.argument));
      } else if (labels_.find(Upper(name)) == labels_.end()) {
        Add(Number(i), FindingKind::Error,
            jump.word + " para um r\xF3tulo que n\xE3o existe: " + std::string(jump.argument));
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
      if (FindHandler(line.word) == nullptr)
        Add(Number(i), FindingKind::Error, "comando desconhecido: " + line.word);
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
      if (IsSenao(line.word)) {
        if (kinds[0].open.empty())
          Add(Number(i), FindingKind::Error, "SEN\xC3O sem um SE de bloco acima");
        continue;
      }
      std::string normalised = Normalised(line.trimmed);
      for (Kind& kind : kinds) {
        if (line.word == kind.head && (kind.head != "SE" || SeTail(line.argument).empty()))
          kind.open.push_back(Number(i));
        if (normalised != kind.end) continue;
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
      if (!jumpWord.empty() && !line.label && !IsSenao(line.word) && line.word != "FIM" &&
          line.word != "ENQUANTO")
        Add(Number(i), FindingKind::Warning,
            "aviso: linha que nunca executa (vem depois de " + jumpWord +
                " e n\xE3o tem r\xF3tulo)");
      jumpWord.clear();
      if (line.word == "DESVIA" || line.word == "RETORNA" || line.word == "TERMINA")
        jumpWord = line.word;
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
