// Reading both transcriptions into the broad phoneme set.
#include "tools/voicecheck/broad.h"

#include <cctype>

namespace voicecheck {

namespace {

struct Reader {
  Broad out;
  std::vector<bool> isNucleus;
  int stressedPhone = -1;

  void Consonant(const std::string& phone) {
    out.phones.push_back(phone);
    isNucleus.push_back(false);
  }
  void Vowel(const std::string& phone, bool nucleus, bool stressed) {
    out.phones.push_back(phone);
    isNucleus.push_back(nucleus);
    if (nucleus) ++out.nuclei;
    if (stressed && nucleus && stressedPhone < 0) stressedPhone = int(out.phones.size()) - 1;
  }
  // Nasalises the last nucleus (and leaves glides after it plain); wordEnd says that
  // nothing but pauses follows.
  void Nasalise(bool wordEnd = false) {
    // Inside a word, "eIN" is the reference's nasal e: the glide goes. At the end of a word
    // it is the nasal diphthong of "tem" and stays.
    if (!wordEnd && out.phones.size() >= 2 && !isNucleus.back() && out.phones.back() == "i" &&
        (out.phones[out.phones.size() - 2] == "e" || out.phones[out.phones.size() - 2] == "e~")) {
      out.phones.pop_back();
      isNucleus.pop_back();
    }
    for (int i = int(out.phones.size()) - 1; i >= 0; --i) {
      if (isNucleus[i]) {
        if (out.phones[i].back() != '~') out.phones[i] += '~';
        return;
      }
      if (!isNucleus[i] && out.phones[i] != "i" && out.phones[i] != "u") return;
    }
  }
  bool LastIsNucleus() const { return !isNucleus.empty() && isNucleus.back(); }
  bool LastIsNasal() const { return !out.phones.empty() && out.phones.back().back() == '~'; }
  bool LastIsVowel() const {
    if (out.phones.empty()) return false;
    const std::string& p = out.phones.back();
    return std::string_view("aeEioOu").find(p[0]) != std::string_view::npos;
  }
  Broad Finish() {
    // Before a nasal consonant every vowel sounds somewhat nasal; the broad set does not
    // tell those apart.
    for (std::size_t i = 0; i + 1 < out.phones.size(); ++i) {
      const std::string& n = out.phones[i + 1];
      if (isNucleus[i] && out.phones[i].back() == '~' && (n == "m" || n == "n" || n == "J")) {
        out.phones[i].pop_back();
      }
    }
    // An unstressed i or u before another vowel ("-ário") is said as a vowel or as a glide;
    // the broad set takes it as a glide on both sides.
    for (std::size_t i = 0; i + 1 < out.phones.size(); ++i) {
      const std::string& p = out.phones[i];
      if (isNucleus[i] && isNucleus[i + 1] && int(i) != stressedPhone && (p == "i" || p == "u")) {
        isNucleus[i] = false;
        --out.nuclei;
      }
    }
    out.nucleus = isNucleus;
    if (stressedPhone >= 0) {
      int after = 0;
      for (std::size_t i = stressedPhone + 1; i < isNucleus.size(); ++i) after += isNucleus[i];
      out.stressFromEnd = after;
    } else if (out.nuclei == 1) {
      out.stressFromEnd = 0;  // a word of one syllable is stressed on it
    }
    return out;
  }
};

}  // namespace

std::string Broad::Text() const {
  std::string text;
  int stressed = stressFromEnd < 0 ? -1 : nuclei - 1 - stressFromEnd;
  int count = 0;
  for (std::size_t i = 0; i < phones.size(); ++i) {
    if (!text.empty()) text += ' ';
    if (nucleus[i] && count++ == stressed) text += '\'';
    text += phones[i];
  }
  return text;
}

Broad FromOurs(std::string_view s) {
  Reader r;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    auto next = [&](std::size_t k) { return i + k < s.size() ? s[i + k] : '\0'; };
    if (c == '_') {
      r.out.spelled = true;
      i += 2;
      continue;
    }
    if (c == '[' || c == ']' || c == ' ' || c == '/') {
      ++i;
      continue;
    }
    char lower = char(std::tolower(static_cast<unsigned char>(c)));
    bool upper = c != lower;
    if (std::string_view("aeiou").find(lower) != std::string_view::npos) {
      char mark = next(1);
      std::string phone(1, lower);
      if (mark == '^' && lower == 'a') phone = "a";
      if (mark != '^' && lower == 'e') phone = "E";
      if (mark != '^' && lower == 'o') phone = "O";
      if (mark == '~') {
        if (lower == 'e') phone = "e";
        if (lower == 'o') phone = "o";
        phone += '~';
      }
      r.Vowel(phone, true, upper);
      i += (mark == '^' || mark == '~') ? 2 : 1;
      continue;
    }
    if (c == 'w' || c == 'y') {
      r.Vowel(c == 'w' ? "u" : "i", false, false);
      ++i;
      continue;
    }
    std::string_view rest = s.substr(i);
    auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
    if (starts("tch")) {
      r.Consonant("tS");
      i += 3;
      continue;
    }
    if (starts("dj")) {
      r.Consonant("dZ");
      i += 2;
      continue;
    }
    if (starts("nh")) {
      r.Consonant("J");
      i += 2;
      continue;
    }
    if (starts("lh")) {
      r.Consonant("L");
      i += 2;
      continue;
    }
    if (starts("rr")) {
      r.Consonant("R");
      i += 2;
      continue;
    }
    if (c == 'x') {
      r.Consonant("S");
      ++i;
      continue;
    }
    if (c == 'j') {
      r.Consonant("Z");
      ++i;
      continue;
    }
    if (c == 'c' || c == 'q') {
      r.Consonant("k");
      ++i;
      continue;
    }
    if (c == '^' || c == '~') {
      ++i;
      continue;
    }
    r.Consonant(std::string(1, c));
    ++i;
  }
  return r.Finish();
}

Broad FromReference(std::string_view s) {
  Reader r;
  bool stressNext = false;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    auto next = [&](std::size_t k) { return i + k < s.size() ? s[i + k] : '\0'; };
    if (c == '\'') {
      stressNext = true;
      ++i;
      continue;
    }
    if (c == ',' || c == '-' || c == ':' || c == '_' || c == ' ' || c == '@' || c == '#' ||
        c == '=' || c == '!' || c == ';') {
      ++i;
      continue;
    }
    if (c == '~') {
      r.Nasalise();
      ++i;
      continue;
    }
    if (c == 'N') {
      std::size_t k = i + 1;
      while (k < s.size() && std::string_view("_: ").find(s[k]) != std::string_view::npos) ++k;
      r.Nasalise(k == s.size());
      ++i;
      continue;
    }
    if (c == 't' && next(1) == 'S') {
      r.Consonant("tS");
      i += 2;
      continue;
    }
    if (c == 'd' && next(1) == 'Z') {
      r.Consonant("dZ");
      i += 2;
      continue;
    }
    if (c == 'n' && next(1) == '^') {
      r.Consonant("J");
      i += 2;
      continue;
    }
    if (c == 'l' && next(1) == 'j') {
      r.Consonant("L");
      i += 2;
      continue;
    }
    // A nasal after a vowel and before a consonant or the end only nasalises the vowel.
    if ((c == 'm' || c == 'n') && r.LastIsVowel()) {
      std::size_t k = i + 1;
      while (k < s.size() && (s[k] == '\'' || s[k] == ',' || s[k] == '-')) ++k;
      char after = k < s.size() ? s[k] : '\0';
      if (after == '\0' ||
          std::string_view("aeiouEO&IUyjw@").find(after) == std::string_view::npos) {
        r.Nasalise();
        ++i;
        continue;
      }
    }
    if (c == 'l' && next(1) == '^') {
      r.Consonant("L");
      i += 2;
      continue;
    }
    if (c == '*' || c == 'R' || c == 'r') {
      r.Consonant("r");
      ++i;
      continue;
    }
    if (c == 'x' || c == 'h' || c == 'X') {
      r.Consonant("R");
      ++i;
      continue;
    }
    // Vowels; "I", "U", "y", "j", "w" are glides after a vowel and nuclei elsewhere,
    // except "j" and "w", which are always glides.
    std::string vowel;
    bool glideKind = false;
    switch (c) {
      case 'a':
      case '&':
        vowel = "a";
        break;
      case 'E':
        vowel = "E";
        break;
      case 'e':
        vowel = "e";
        break;
      case 'i':
        vowel = "i";
        break;
      case 'O':
        vowel = "O";
        break;
      case 'o':
        vowel = "o";
        break;
      case 'u':
        vowel = "u";
        break;
      case 'I':
      case 'y':
        vowel = "i";
        glideKind = true;
        break;
      case 'U':
        vowel = "u";
        glideKind = true;
        break;
      case 'j':
        r.Vowel("i", false, false);
        ++i;
        continue;
      case 'w':
        r.Vowel("u", false, false);
        ++i;
        continue;
      default:
        break;
    }
    if (!vowel.empty()) {
      // A glide follows a vowel that makes a syllable; after another glide, or at the
      // end of a word after a vowel that is not nasal ("fri'o" + "y"), it is a vowel.
      bool nucleus = !(glideKind && r.LastIsNucleus());
      if (!nucleus && c == 'y' && next(1) == '\0' && !r.LastIsNasal()) nucleus = true;
      r.Vowel(vowel, nucleus, stressNext && nucleus);
      if (nucleus) stressNext = false;
      ++i;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      std::string phone(1, c);
      r.Consonant(phone);
    }
    ++i;
  }
  return r.Finish();
}

}  // namespace voicecheck
