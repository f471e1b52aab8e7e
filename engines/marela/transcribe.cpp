// Marela's phonetic transcription: the rule file and the exception table, the stress
// finder, and the rewriting of each word of an annotated list into MBROLA phonemes.
#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "engines/marela/marela_state.h"

namespace marela {
namespace internal {
namespace {

// Byte 0, which Word returns outside the word, never belongs to any set.
bool In(unsigned char c, std::string_view set) {
  return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

// The classes of the rule contexts.
bool IsAO(unsigned char c) {
  return In(c,
            "AO\xC1\xC2\xD3\xD4"
            "ao\xE1\xE2\xF3\xF4");
}
bool IsEI(unsigned char c) {
  return In(c,
            "EI\xC9\xCD"
            "ei\xE9\xED");
}
bool IsLR(unsigned char c) {
  return In(c, "LRlr");
}
bool IsS(unsigned char c) {
  return c == 'S' || c == 's';
}
bool IsH(unsigned char c) {
  return c == 'H' || c == 'h';
}
bool IsLMNRZ(unsigned char c) {
  return In(c, "LMNRZlmnrz");
}
bool IsNRS(unsigned char c) {
  return In(c, "NRSnrs");
}

// Lowers ASCII capitals and the Latin-1 capitals 192 to 222, leaving 215 unchanged.
unsigned char LowerLatin1(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 192 && c <= 222 && c != 215) return static_cast<unsigned char>(c + 32);
  return c;
}

// Letters that count as vowels for the stress finder's states.
bool IsStressVowel(unsigned char c) {
  return In(c, "aeiouwy\xFC");
}

// These words get stress 0, so TranscribeWord marks no phoneme in them: every word shorter than
// three letters, and the six listed.
bool IsFunctionWord(const std::string& word) {
  if (word.size() < 3) return true;
  for (std::string_view w : {"POR", "DAS", "DOS", "COM", "N\xC3O", "SIM"})
    if (word == w) return true;
  return false;
}

// A word as the rules see it: 1-based access, 0 outside.
class Word {
 public:
  explicit Word(std::string_view text) : text_(text) {}
  int size() const { return static_cast<int>(text_.size()); }
  bool Inside(int i) const { return i >= 1 && i <= size(); }
  // Reading outside the word gives 0, so a context test at the edge of the word fails instead of
  // reading past it.
  unsigned char operator[](int i) const {
    return Inside(i) ? static_cast<unsigned char>(text_[static_cast<size_t>(i - 1)]) : 0;
  }
  unsigned char Upper(int i) const { return base::UpperByte((*this)[i]); }

 private:
  std::string_view text_;
};

// Compares the word's upper-cased bytes from p on with the rule's target, byte for byte.
bool TargetMatches(const Word& w, int p, const std::string& target) {
  for (size_t k = 0; k < target.size(); ++k) {
    int at = p + static_cast<int>(k);
    if (!w.Inside(at) || w.Upper(at) != static_cast<unsigned char>(target[k])) return false;
  }
  return true;
}

// Walks the left context from its last symbol leftwards, starting just before p. '#' needs a
// vowel, ']' an A/O-class letter and '|' one of N, R or S, while '%' needs the word start without
// moving. Any other byte must equal the upper-cased letter.
bool LeftMatches(const Word& w, int p, const std::string& pattern) {
  int c = p - 1;
  for (size_t k = pattern.size(); k-- > 0;) {
    unsigned char m = static_cast<unsigned char>(pattern[k]);
    switch (m) {
      case '#':
        if (!w.Inside(c) || !base::IsVowel(w[c])) return false;
        --c;
        break;
      case '%':
        if (w.Inside(c)) return false;
        break;
      case ']':
        if (!w.Inside(c) || !IsAO(w[c])) return false;
        --c;
        break;
      case '_':
        // '_' accepts the word start as well as a vowel.
        if (c == 0) break;
        if (!w.Inside(c) || !base::IsVowel(w[c])) return false;
        --c;
        break;
      case '|':
        if (c == 0 || !w.Inside(c) || !IsNRS(w[c])) return false;
        --c;
        break;
      default:
        if (c == 0 || !w.Inside(c) || w.Upper(c) != m) return false;
        --c;
        break;
    }
  }
  return true;
}

// Walks the right context from just after the target. '&', '+' and literal bytes each consume one
// letter, '%' needs the word's end, and '\\' skips an S if there is one.
bool RightMatches(const Word& w, int p, size_t targetLength, const std::string& pattern) {
  int c = p + static_cast<int>(targetLength);
  for (unsigned char m : pattern) {
    switch (m) {
      case '#':
        if (!w.Inside(c) || !base::IsVowel(w[c])) return false;
        ++c;
        break;
      case '%':
        if (w.Inside(c)) return false;
        break;
      case '&':
        if (!w.Inside(c) || !IsLMNRZ(w[c])) return false;
        ++c;
        break;
      // '*' and '[' only look at the next letter without consuming it. '[' also accepts the end of
      // the word.
      case '*':
        if (!w.Inside(c) || !base::IsConsonant(w[c]) || IsLR(w[c])) return false;
        break;
      case '+':
        if (!w.Inside(c) || !IsEI(w[c])) return false;
        ++c;
        break;
      case '[':
        if (c > w.size()) break;
        if (!w.Inside(c) || !base::IsConsonant(w[c]) || IsH(w[c])) return false;
        break;
      case '\\':
        if (w.Inside(c) && IsS(w[c])) ++c;
        break;
      default:
        if (!w.Inside(c) || w.Upper(c) != m) return false;
        ++c;
        break;
    }
  }
  return true;
}

// True for a phoneme that can carry the stress: a vowel, oral or nasal.
bool IsVowelPhoneme(std::string_view phoneme) {
  // The '\xA8' prefix is skipped before testing, so a phoneme carrying it still counts as a vowel.
  if (!phoneme.empty() && static_cast<unsigned char>(phoneme[0]) == 0xA8) phoneme.remove_prefix(1);
  return !phoneme.empty() && In(static_cast<unsigned char>(phoneme[0]), "aeiou@");
}

// The stress mark goes on the first vowel phoneme made once the rules have reached the
// stressed letter, so that a rule which consumes that letter together with the one before
// it (UI of ruim) does not hand the mark to the consonant after it.  A word whose outputs
// from there on hold no vowel keeps the mark on its last vowel before, or failing that on
// the phoneme where the stressed letter was read.
void TranscribeWord(const std::string& text, int stress, std::vector<std::string>& out) {
  const MarelaState& state = State();
  Word w(text);
  int n = w.size();
  int p = 1;
  std::string t;
  bool placed = false;
  bool reached = false;
  size_t wordStart = out.size();
  size_t reachedAt = 0;
  // emit closes the phoneme being built. Once the stressed letter has been reached, the first
  // vowel phoneme closed receives '>'.
  auto emit = [&](bool stressHere) {
    if (stressHere && !placed && IsVowelPhoneme(t)) {
      t.insert(t.begin(), '>');
      placed = true;
    }
    out.push_back(t);
    t.clear();
  };
  while (p <= n) {
    unsigned char first = w[p];
    const Rule* applied = nullptr;
    if (first >= 32) {
      // Rules sit in buckets by their target's first byte minus 32, in file order, and the first
      // one that fits is applied. A letter no rule fits is skipped and produces nothing.
      for (const Rule& rule : state.buckets[first - 32]) {
        if (TargetMatches(w, p, rule.target) && LeftMatches(w, p, rule.left) &&
            RightMatches(w, p, rule.target.size(), rule.right)) {
          applied = &rule;
          break;
        }
      }
    }
    if (applied == nullptr) {
      ++p;
      continue;
    }
    int last = p + static_cast<int>(applied->target.size()) - 1;
    if (stress >= 1 && last >= stress && !reached) {
      reached = true;
      reachedAt = out.size();
    }
    size_t used = std::min(applied->output.size(), kOutputUsed);
    // '&' in an output separates phonemes within one rule, so an output "a&w" gives "a" and then
    // "w". Only the first kOutputUsed bytes count.
    for (size_t k = 0; k < used; ++k) {
      if (applied->output[k] == '&')
        emit(reached);
      else
        t += applied->output[k];
    }
    if (used > 0) emit(reached);
    p += static_cast<int>(applied->target.size());
  }
  if (reached && !placed) {
    size_t at = out.size();
    // Searches backwards from just before reachedAt to the word's first phoneme for a vowel. When
    // none exists, the mark goes on the phoneme made where the stressed letter was read.
    for (size_t i = reachedAt; i-- > wordStart;)
      if (IsVowelPhoneme(out[i])) {
        at = i;
        break;
      }
    if (at == out.size() && reachedAt < out.size()) at = reachedAt;
    if (at < out.size()) out[at].insert(out[at].begin(), '>');
  }
  // t is empty here after the last emit, so this pushes the word separator that MarelaTimeAndPitch
  // and the linking pass rely on.
  out.push_back(t);
}

// Tries the word, then strips final S or M letters one at a time, re-adding them after the alias
// found. For example, "CASAS" tries "CASAS" then "CASA". Without a match, the word comes back
// unchanged.
std::string LookUpException(std::string word) {
  const std::vector<base::ExceptionWord>& table = State().exceptions;
  std::string suffix;
  while (!word.empty()) {
    if (const base::ExceptionWord* found = base::FindExceptionWord(table, word))
      return found->alias + suffix;
    char last = word.back();
    if (last != 'S' && last != 'M') break;
    suffix.insert(suffix.begin(), last);
    word.pop_back();
  }
  return word + suffix;
}

}  // namespace

// Returns the 1-based position of the stressed letter, or 0 when the word has no vowel. The
// rightmost accented letter wins outright.
int StressPosition(std::string_view upperWord) {
  std::string w;
  for (char c : upperWord) w += static_cast<char>(LowerLatin1(static_cast<unsigned char>(c)));
  int n = static_cast<int>(w.size());
  auto at = [&](int i) { return static_cast<unsigned char>(w[static_cast<size_t>(i - 1)]); };
  for (int i = n; i >= 1; --i)
    if (In(at(i), "\xE0\xE1\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA")) return i;
  bool any = false;
  for (int i = 1; i <= n; ++i) any = any || IsStressVowel(at(i));
  if (!any) return 0;

  // Without an accent, the letters are read from the end through these states. For "casa", the
  // final 'a' leads to S1, 's' leads to S2, and 'a' returns 2. For "amor", 'r' leads to S30 and
  // 'o' returns 3.
  enum { S0, S1, S2, S3, S4, S5, S10, S20, S21, S30, S40 } s = S0;
  int r = 0;
  for (int i = n; i >= 1; --i) {
    unsigned char c = at(i);
    bool gq = c == 'g' || c == 'q';
    switch (s) {
      case S0:
        if (In(c, "aeo"))
          r = i, s = S1;
        else if (c == 'u')
          r = i, s = S10;
        else if (c == 'i')
          r = i, s = S20;
        else if (c == 's')
          s = S0;
        else if (c == 'm')
          s = S40;
        else
          s = S30;
        break;
      case S1:
        if (c == 'u')
          s = S4;
        else if (IsStressVowel(c))
          return i;
        else
          s = S2;
        break;
      case S2:
        if (In(c, "aeo")) return i;
        if (In(c, "iu")) r = i, s = S3;
        break;
      case S3:
        if (In(c, "aeo")) return i;
        if (c == 'u')
          s = S5;
        else
          return r;
        break;
      case S4:
        if (gq)
          r = i + 2, s = S2;
        else
          return i + 1;
        break;
      case S5:
        return gq ? i + 2 : i + 1;
      case S10:
        return In(c, "aeio") ? i : r;
      case S20:
        if (In(c, "aeo"))
          r = i;
        else if (c == 'u')
          s = S21;
        else
          return r;
        break;
      case S21:
        return gq ? i + 2 : i + 1;
      case S30:
        if (IsStressVowel(c)) return i;
        break;
      case S40:
        if (In(c, "iou")) return i;
        if (In(c, "ae"))
          r = i, s = S1;
        else
          s = S0;
        break;
    }
  }
  // The scan ran out before a state returned, so the last vowel position kept in r is used.
  return r;
}

}  // namespace internal

using namespace internal;

// Reads lines of the form "left(target)right=output", where anything after '|' in the output is
// ignored. For example, "#(S)#=z" gives left "#", target "S", right "#" and output "z". Lines
// lacking '(', ')' or '=' are skipped, and the buckets are appended to, not cleared.
void MarelaParseRules(std::string_view content) {
  MarelaState& state = State();
  for (std::string_view line : SplitLines(content)) {
    if (line.empty() || line[0] == ';') continue;
    size_t open = line.find('(');
    if (open == std::string_view::npos) continue;
    size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) continue;
    size_t equals = line.find('=', close + 1);
    if (equals == std::string_view::npos) continue;
    Rule rule;
    rule.left = std::string(line.substr(0, std::min(open, kContextMax)));
    rule.target = std::string(line.substr(open + 1, std::min(close - open - 1, kTargetMax)));
    rule.right = std::string(line.substr(close + 1, std::min(equals - close - 1, kContextMax)));
    std::string_view output = line.substr(equals + 1);
    output = output.substr(0, output.find('|'));
    // Phoneme names never hold blanks; blanks at the ends are line noise.
    output = base::TrimView(output);
    rule.output = std::string(output.substr(0, kOutputStored));
    unsigned char first = rule.target.empty() ? 0 : static_cast<unsigned char>(rule.target[0]);
    // A rule with an empty target or a control byte first is dropped, because it has no bucket.
    if (first < 32) continue;
    state.buckets[first - 32].push_back(std::move(rule));
  }
}

void MarelaParseExceptions(std::string_view content) {
  base::ParseExceptionWords(content, base::kExceptionWordsMax, base::ExceptionCase::Upper,
                            State().exceptions);
}

// Both tables are emptied first. If the rule file fails, false comes back with no rules. If only
// the exception file fails, the rules stay loaded but false is still returned.
bool MarelaLoadRules(std::string_view nrlPath, std::string_view excPath) {
  MarelaReleaseRules();
  State().exceptions.clear();
  std::string content;
  if (!ReadWholeFile(nrlPath, content)) return false;
  MarelaParseRules(content);
  if (!ReadWholeFile(excPath, content)) return false;
  MarelaParseExceptions(content);
  return true;
}

void MarelaReleaseRules() {
  for (std::vector<Rule>& bucket : State().buckets) {
    bucket.clear();
    bucket.shrink_to_fit();
  }
}

// Each item "ppp|word" is passed on as the marker ";ppp|word", followed by the word's phonemes and
// an empty separator. An item without a word gives "__" plus a separator.
std::vector<std::string> MarelaTranscribe(const std::vector<std::string>& annotated) {
  std::vector<std::string> out;
  for (const std::string& item : annotated) {
    out.push_back(";" + item);
    std::string word = base::UpperLatin1(item.size() > 4 ? std::string_view(item).substr(4) : "");
    if (word.empty()) {
      out.push_back("__");
      out.push_back("");
      continue;
    }
    unsigned char first = static_cast<unsigned char>(word[0]);
    // A pause sign other than a blank becomes "_" followed by the sign, e.g. "_,", which
    // MarelaTimeAndPitch looks up in the durations. No separator follows it.
    if (IsPauseSign(first)) {
      if (first != ' ') out.push_back(std::string("_") + static_cast<char>(first));
      continue;
    }
    word = LookUpException(word);
    int stress = IsFunctionWord(word) ? 0 : StressPosition(word);
    TranscribeWord(word, stress, out);
  }
  out.push_back("__");

  // A word-final r or s is linked to a next word that starts with a vowel.
  for (size_t i = 3; i + 1 < out.size(); ++i) {
    if (out[i].empty() || out[i][0] != ';') continue;
    std::string_view next = out[i + 1];
    if (!next.empty() && (next[0] == '\xA8' || next[0] == '>')) next.remove_prefix(1);
    if (!next.empty() && In(static_cast<unsigned char>(next[0]), "aeiouwy")) {
      std::string& last = out[i - 2];
      if (last == "r2")
        last = "r";
      else if (last == "s2")
        last = "z";
    }
    // Skips the first phoneme of the word just examined, which cannot be a marker.
    ++i;
  }
  return out;
}

}  // namespace marela
