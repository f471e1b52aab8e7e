// Marela's first stage: numbers, signs, consonant clusters and abbreviations rewritten
// as speakable Portuguese words.
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/number_words.h"
#include "engines/marela/marela_state.h"

namespace marela {
namespace internal {
namespace {

// The name spoken for each character code; empty for codes without one (codes 224 to
// 255 are answered through the upper-case letters by CharacterName).
const char* const kCharacterNames[221] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "espa\xE7o",
    "exclama\xE7\xE3o",
    "aspas",
    "sustenido",
    "cifr\xE3o",
    "porcento",
    "\xE9 comercial",
    "ap\xF3strofo",
    "abre par\xEAnteses",
    "fecha par\xEAnteses",
    "asterisco",
    "mais",
    "v\xEDrgula",
    "tra\xE7o",
    "ponto",
    "barra",
    "z\xE9ro",
    "um",
    "dois",
    "tr\xEAs",
    "quatro",
    "cinco",
    "seis",
    "s\xE9te",
    "oito",
    "n\xF3ve",
    "dois pontos",
    "ponto e v\xEDrgula",
    "menor que",
    "igual",
    "maior que",
    "interroga\xE7\xE3o",
    "arr\xF4"
    "ba",
    "a",
    "b\xEA",
    " s\xEA",
    " d\xEA",
    "\xE9",
    "\xE9"
    "fe",
    "j\xEA",
    "ag\xE1",
    "i",
    "j\xF3ta",
    "c\xE1",
    "\xE9le",
    "\xEAme",
    "\xEAne",
    "\xF3",
    "p\xEA",
    "qu\xEA",
    "\xE9rre",
    "\xE9sse",
    "t\xEA",
    "u",
    "v\xEA",
    "d\xE1"
    "bliu",
    "xis",
    "\xEDpsilon",
    "z\xEA",
    "abre colchete",
    "raiz",
    "fecha colchete",
    "circunflexo",
    "sublinhado",
    "crase",
    "a",
    "b\xEA",
    " s\xEA",
    " d\xEA",
    "\xE9",
    "\xE9"
    "fe",
    "j\xEA",
    "ag\xE1",
    "i",
    "jota",
    "c\xE1",
    "\xE9le",
    "\xEAme",
    "ene",
    "\xF3",
    "p\xEA",
    "qu\xEA",
    "\xE9rre",
    "\xE9sse",
    "t\xEA",
    "u",
    "v\xEA",
    "d\xE1"
    "bliu",
    "xis",
    "\xEDpsilon",
    "z\xEA",
    "abre chave",
    "barra vertical",
    "fecha chave",
    "til",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "exclama\xE7\xE3o reversa",
    "centavos de d\xF3lar",
    "libras",
    "s\xEDmbolo de moeda",
    "iene",
    "barra interrompida",
    "par\xE1grafo",
    "trema",
    "copyright",
    "ordinal feminino",
    "Aspas esquerdas",
    "nega\xE7\xE3o",
    "h\xED"
    "fen",
    "Marca registrada",
    "m\xE1"
    "cron",
    "grau",
    "mais ou menos",
    "elevado ao quadrado",
    "elevado ao cubo",
    "acento agudo",
    "mi",
    "pi",
    "ponto no meio",
    "cedilha",
    "expoente um",
    "ordinal masculino",
    "aspas direitas",
    "um quarto",
    "um meio",
    "tr\xEAs quartos",
    "interroga\xE7\xE3o reversa",
    "A grave",
    "A agudo",
    "A circunflexo",
    "A com til",
    "A com trema",
    "A bola",
    "A \xC9",
    "C\xEA cedilha",
    "\xC9 grave",
    "\xC9 agudo",
    "\xC9 circunflexo",
    "\xC9 com trema",
    "I grave",
    "I agudo",
    "I circunflexo",
    "I com trema",
    "D\xEA cortado",
    "N com til",
    "\xD3 grave",
    "\xD3 agudo",
    "\xD3 circunflexo",
    "\xD3 com til",
    "\xD3 tremado",
    "vezes",
    "\xD3 cortado",
    "U grave",
    "U agudo",
    "U circunflexo",
    "U com trema",
};
// Ordinal words indexed by a digit's value at its place; index 0 is empty because OrdinalWords
// skips zero digits before it ever looks one up.
const char* const kOrdinalUnits[10] = {"",       "primeiro", "segundo",   "terceiro", "quarto",
                                       "quinto", "sexto",    "s\xE9timo", "oitavo",   "nono"};
const char* const kOrdinalTens[10] = {"",
                                      ("d\xE9"
                                       "cimo"),
                                      "vig\xE9simo",
                                      "trig\xE9simo",
                                      "quadrag\xE9simo",
                                      "quinquag\xE9simo",
                                      "sexag\xE9simo",
                                      "septuag\xE9simo",
                                      "octag\xE9simo",
                                      "nonag\xE9simo"};
const char* const kOrdinalHundreds[10] = {"",
                                          "cent\xE9simo",
                                          "ducent\xE9simo",
                                          "tricent\xE9simo",
                                          "quadrigent\xE9simo",
                                          "quingent\xE9simo",
                                          "seiscent\xE9simo",
                                          "septigent\xE9simo",
                                          "octigent\xE9simo",
                                          "nongent\xE9simo"};

// The most digits ReadNumber folds into one value; 15 digits stay well inside the int64_t range
// that NumberWords takes, and a longer run stops here and is read on as a separate number by the
// next step.
constexpr size_t kNumberDigitsMax = 15;

// Windows-1252 signs read by their sense rather than by name.
constexpr unsigned char kEuro = 0x80;
// These codes get their own branches in Step, EndsWord and CharacterName, so they are read as a
// pause, an ellipsis or a currency rather than spelled by a table name.
constexpr unsigned char kEllipsis = 0x85;
constexpr unsigned char kEnDash = 0x96;
constexpr unsigned char kEmDash = 0x97;
// Singular and plural currency words; Money and the euro branch pick the singular only when the
// amount read is exactly 1.
const char kEuro1[] = "euro";
const char kEuros[] = "euros";
const char kReal[] = "real";
const char kReais[] = "reais";

enum class Gender : uint8_t { Masculine, Feminine };

// Lower-case codes 224 and up are folded onto their upper-case partners 32 below before the table
// lookup, e.g. 233 is read as 201; codes 221 to 223, and any fold landing there, give an empty
// name.
std::string CharacterName(unsigned char c) {
  // Signs of Windows-1252 that readers meet daily.
  if (c == kEuro) return kEuro1;
  if (c == kEllipsis) return "retic\xEAncias";
  if (c == kEnDash || c == kEmDash) return "travess\xE3o";
  if (c == 224)
    c = 192;
  else if (c >= 225)
    c = static_cast<unsigned char>(c - 32);
  return c < 221 ? kCharacterNames[c] : "";
}

// The cardinal words of a number of at most kNumberDigitsMax digits.
std::string CardinalWords(uint64_t value) {
  return base::NumberWords(static_cast<int64_t>(value));
}

// Turns a masculine ordinal word into the feminine by replacing its last letter, e.g. primeiro
// becomes primeira.
std::string Feminine(std::string word) {
  if (!word.empty()) word.back() = 'a';
  return word;
}

// Builds the ordinal from the units place upward, putting each word in front so the highest place
// is spoken first; e.g. 12 gives the tens word for 1 followed by segundo, and 1000 gives the
// thousandth word alone. Zero and values of 2000 and more fall back to cardinal words.
std::string OrdinalWords(uint64_t value, Gender gender) {
  if (value >= 2000) return CardinalWords(value);
  if (value == 0) return CardinalWords(0);
  int digits[4] = {static_cast<int>(value % 10), static_cast<int>(value / 10 % 10),
                   static_cast<int>(value / 100 % 10), static_cast<int>(value / 1000 % 10)};
  std::string text;
  for (int place = 0; place < 4; ++place) {
    int d = digits[place];
    if (d == 0) continue;
    std::string word = place == 0   ? kOrdinalUnits[d]
                       : place == 1 ? kOrdinalTens[d]
                       : place == 2 ? kOrdinalHundreds[d]
                                    : "mil\xE9simo";
    if (gender == Gender::Feminine) word = Feminine(word);
    text = word + " " + text;
  }
  return base::Trim(text);
}

// The scan over one text; positions are 0-based here.
class Normalizer {
 public:
  explicit Normalizer(std::string_view text) : text_(text) {}

  // Each Step consumes at least one character, so the loop ends; out_ gathers the words in text
  // order.
  std::string Run() {
    while (at_ < text_.size()) Step();
    return out_;
  }

 private:
  // Positions past the end read as 0, so lookahead needs no bounds checks; Has tells a real 0 byte
  // apart from the end.
  unsigned char At(size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }
  bool Has(size_t i) const { return i < text_.size(); }

  // Branch order matters: the hyphen and number cases come before the letter case, and the
  // three-dot case before the single-dot one, so each sign is taken by its most specific reading.
  void Step() {
    unsigned char c = At(at_);
    // A hyphen with a space on both sides is read as a comma pause.
    if (c == '-' && at_ >= 1 && At(at_ - 1) == ' ' && Has(at_ + 1) && At(at_ + 1) == ' ') {
      out_ += ',';
      ++at_;
    } else if (c == '-' && Has(at_ + 1) && base::IsDigit(At(at_ + 1))) {
      out_ += "menos ";
      ++at_;
    } else if (base::IsDigit(c)) {
      out_ += ReadNumber();
      out_ += ' ';
      // Digits joined by a comma or point are read part by part with the separator's word between,
      // e.g. 3,5 becomes the words for 3, the comma and 5; thousands points were already taken by
      // ReadNumber.
      while (Has(at_ + 1) && (At(at_) == ',' || At(at_) == '.') && base::IsDigit(At(at_ + 1))) {
        out_ += At(at_) == ',' ? "v\xEDrgula " : "ponto ";
        ++at_;
        out_ += ReadNumber();
        out_ += ' ';
      }
      // Remembering where the number ended lets a euro sign written after it use that amount.
      numberRead_ = true;
      numberEnd_ = at_;
    } else if ((c == 'R' || c == 'r') && At(at_ + 1) == '$' && !base::IsLetter(Before(at_))) {
      at_ += 2;
      out_ += Money(kReal, kReais);
    } else if (c == kEuro) {
      ++at_;
      // A euro sign after an amount only adds the currency word, since the number is already
      // spoken; otherwise Money reads the amount that follows the sign.
      if (AfterNumber(at_ - 1))
        out_ += lastValue_ == 1 ? kEuro1 : kEuros;
      else
        out_ += Money(kEuro1, kEuros);
    } else if (base::IsLetter(c)) {
      std::string word = ReadWord();
      const std::string* expansion = nullptr;
      // An abbreviation's dot is read wherever the text pauses after it: before a space,
      // another pause mark or the end.  At the end the dot stays, to close the sentence.
      if (At(at_) == '.' && EndsWord(at_ + 1)) expansion = LookUp(word);
      if (expansion != nullptr) {
        out_ += *expansion;
        // The dot is skipped unless it is the text's last character; e.g. for a final
        // abbreviation, at_ stays on the dot and the next step emits it through the pause-sign
        // branch.
        if (Has(at_ + 1)) ++at_;
        // A line break after it is dropped below; the next word stays apart.
        if (At(at_) == '\t' || At(at_) == '\n' || At(at_) == '\r') out_ += ' ';
      } else {
        out_ += word;
      }
    } else if (c == kEnDash || c == kEmDash) {
      out_ += ',';
      ++at_;
    } else if (c == kEllipsis) {
      out_ += "... ";
      ++at_;
    } else if (text_.substr(at_, 3) == "...") {
      out_ += "... ";
      at_ += 3;
    } else if (c == '.' && Has(at_ + 1) && At(at_ + 1) != ' ') {
      out_ += " " + CharacterName('.') + " ";
      ++at_;
    } else if (IsPauseSign(c)) {
      out_ += static_cast<char>(c);
      ++at_;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      // Tabs and line breaks emit nothing.
      ++at_;
    } else {
      // Any other sign is spoken by its name, set apart by spaces; a code with no name leaves only
      // the spaces.
      out_ += " " + CharacterName(c) + " ";
      ++at_;
    }
  }

  unsigned char Before(size_t i) const { return i > 0 ? At(i - 1) : 0; }

  // True when position i ends a word with a pause: the end of the text, a space, a line
  // break or a pause mark.
  bool EndsWord(size_t i) const {
    unsigned char c = At(i);
    return !Has(i) || IsPauseSign(c) || c == '\t' || c == '\n' || c == '\r' || c == kEnDash ||
           c == kEmDash || c == kEllipsis;
  }

  // True when only spaces stand between position i and the end of the last number read.
  bool AfterNumber(size_t i) const {
    // Walks back over spaces only, so a euro sign after 10 and some spaces counts as after the
    // number, while one after 10 x does not.
    if (!numberRead_) return false;
    while (i > numberEnd_ && At(i - 1) == ' ') --i;
    return i == numberEnd_;
  }

  // A currency sign before an amount: "R$ 10" is read "dez reais", "R$ 1,50" "um real e
  // cinquenta centavos"; a sign with no amount after it is the currency's name.
  std::string Money(const char* one, const char* many) {
    size_t at = at_;
    while (At(at) == ' ') ++at;
    // Without a following amount at_ is left before the spaces, which the next steps emit as
    // pauses.
    if (!base::IsDigit(At(at))) return std::string(" ") + one + " ";
    at_ = at;
    std::string words = ReadNumber() + " " + (lastValue_ == 1 ? one : many);
    // Cents are read only for exactly two digits after the comma: R$ 2,05 adds the cardinal words
    // for 5 and centavos (centavo for 1), zero cents are dropped, and R$ 2,5 leaves ,5 for the
    // next steps to read as a pause and a number.
    if (At(at_) == ',' && base::IsDigit(At(at_ + 1)) && base::IsDigit(At(at_ + 2)) &&
        !base::IsDigit(At(at_ + 3))) {
      int cents = (At(at_ + 1) - '0') * 10 + (At(at_ + 2) - '0');
      at_ += 3;
      if (cents != 0)
        words += " e " + CardinalWords(cents) + (cents == 1 ? " centavo" : " centavos");
    }
    return words + " ";
  }

  // Linear scan comparing upper-case forms, so the first matching entry wins; entries with an
  // empty key never match. The pointer refers into the state's table and holds only until that
  // table changes.
  const std::string* LookUp(const std::string& word) const {
    std::string upper = base::UpperLatin1(word);
    for (const Abbreviation& entry : State().abbreviations)
      if (!entry.abbreviation.empty() && entry.abbreviation == upper) return &entry.expansion;
    return nullptr;
  }

  // Takes letters, and a hyphen only right after a letter, so a hyphenated compound stays one
  // word.
  std::string ReadWord() {
    size_t start = at_;
    bool consonantsOnly = true;
    while (Has(at_)) {
      unsigned char c = At(at_);
      if (base::IsLetter(c)) {
        if (!base::IsConsonant(c)) consonantsOnly = false;
        ++at_;
      } else if (c == '-' && at_ > start && base::IsLetter(At(at_ - 1))) {
        ++at_;
      } else {
        break;
      }
    }
    std::string word(text_.substr(start, at_ - start));
    // A word of consonants only, e.g. BRT, is spelled letter by letter unless it is a known
    // abbreviation followed by a dot.
    if (!consonantsOnly) return word;
    if (At(at_) == '.' && LookUp(word) != nullptr) return word;
    std::string spelled;
    for (char c : word) spelled += CharacterName(static_cast<unsigned char>(c));
    return spelled;
  }

  std::string ReadNumber() {
    // A run of digits and hyphens holding a hyphen is read sign by sign.
    size_t end = at_;
    bool hyphen = false;
    while (Has(end) && (base::IsDigit(At(end)) || At(end) == '-')) {
      hyphen = hyphen || At(end) == '-';
      ++end;
    }
    // A digit run holding a hyphen, e.g. 555-1234, is spoken sign by sign and sets lastValue_ to
    // 0, so no currency word takes it as a singular amount.
    if (hyphen) {
      lastValue_ = 0;
      std::string words;
      for (; at_ < end; ++at_)
        words += std::string(" ") + (At(at_) == '-' ? "tra\xE7o" : CardinalWords(At(at_) - '0'));
      return words;
    }
    std::string zeros;
    // Leading zeros before another digit are each read as zero, e.g. 007 gives zero zero and then
    // the cardinal for 7; a lone 0 goes on to CardinalWords.
    while (At(at_) == '0' && base::IsDigit(At(at_ + 1)) && Has(at_ + 1)) {
      zeros += "zero ";
      ++at_;
    }
    uint64_t value = 0;
    size_t digits = 0;
    while (Has(at_) && digits < kNumberDigitsMax) {
      unsigned char c = At(at_);
      if (base::IsDigit(c)) {
        value = value * 10 + (c - '0');
        ++digits;
        ++at_;
      } else if (c == '.' && base::IsDigit(At(at_ + 1)) && base::IsDigit(At(at_ + 2)) &&
                 base::IsDigit(At(at_ + 3)) && !base::IsDigit(At(at_ + 4)) && Has(at_ + 3)) {
        // A point followed by exactly three digits groups thousands, e.g. 1.000 is read as 1000,
        // while 1.5 or 1.0000 end the number at the point.
        ++at_;  // a thousands separator
      } else {
        break;
      }
    }
    lastValue_ = value;
    std::string_view rest = text_.substr(at_);
    // An ordinal suffix after the digits is consumed with the number and picks the gender; the
    // suffixes ending in s make the ordinal plural by adding s.
    auto ordinal = [&](size_t length, Gender gender, bool plural) {
      at_ += length;
      std::string words = OrdinalWords(value, gender);
      if (plural) words += 's';
      return words;
    };
    // The single-byte masculine and feminine ordinal markers.
    if (rest.substr(0, 1) == "\xBA") return ordinal(1, Gender::Masculine, false);
    if (rest.substr(0, 1) == "\xAA") return ordinal(1, Gender::Feminine, false);
    if (rest.substr(0, 2) == "o.") return ordinal(2, Gender::Masculine, false);
    if (rest.substr(0, 2) == "a.") return ordinal(2, Gender::Feminine, false);
    if (rest.substr(0, 3) == "os.") return ordinal(3, Gender::Masculine, true);
    if (rest.substr(0, 3) == "as.") return ordinal(3, Gender::Feminine, true);
    return zeros + CardinalWords(value);
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string out_;
  uint64_t lastValue_ = 0;   // the value of the last number read
  bool numberRead_ = false;  // a number was read, ending at numberEnd_
  size_t numberEnd_ = 0;
};

}  // namespace

bool IsPauseSign(unsigned char c) {
  return c == ' ' || c == '!' || c == '(' || c == ')' || c == ',' || c == '.' || c == ':' ||
         c == ';' || c == '?';
}

}  // namespace internal

using namespace internal;

std::string MarelaNormalize(std::string_view text) {
  // A text of one character is replaced by that character's name, and the name is normalized in
  // turn, so a lone sign is spoken rather than kept as a pause; a code without a name gives an
  // empty result.
  if (text.size() == 1) {
    std::string name = CharacterName(static_cast<unsigned char>(text[0]));
    return Normalizer(name).Run();
  }
  return Normalizer(text).Run();
}

// Adds to the table as it stands; blank lines and lines starting with ';' are skipped, and reading
// stops once kAbbreviationMax entries are held, counting entries already present.
void MarelaParseAbbreviations(std::string_view content) {
  MarelaState& state = State();
  for (std::string_view raw : SplitLines(content)) {
    std::string_view line = base::TrimView(raw);
    if (line.empty() || line[0] == ';') continue;
    if (state.abbreviations.size() >= kAbbreviationMax) break;
    size_t equals = line.find('=');
    Abbreviation entry;
    // A line without '=' keeps its text as an expansion with an empty key, which LookUp never
    // matches.
    if (equals == std::string_view::npos) {
      entry.expansion = std::string(line);
    } else {
      // Keys are stored trimmed and upper-cased so LookUp can compare them with an upper-cased
      // word.
      entry.abbreviation = base::UpperLatin1(base::TrimView(line.substr(0, equals)));
      entry.expansion = base::Trim(line.substr(equals + 1));
    }
    state.abbreviations.push_back(std::move(entry));
  }
}

bool MarelaLoadAbbreviations(std::string_view path) {
  // Emptied before reading, so a file that cannot be read leaves no abbreviations, and MarelaOpen
  // then fails.
  State().abbreviations.clear();
  std::string content;
  if (!ReadWholeFile(path, content)) return false;
  MarelaParseAbbreviations(content);
  return true;
}

}  // namespace marela
