// Marela's prosody: the ".pro" file (durations, keyword classes, pitch patterns), the
// voice's diphone list, classifying a text into items, choosing each item's pitch
// pattern, and turning phonemes into MBROLA lines with durations and pitch points.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/bytes.h"
#include "engines/marela/marela_state.h"

namespace marela {
namespace internal {
namespace {

// Headings of the three sections MarelaParseProsody reads. Section compares each one against a
// whole trimmed line, so a heading with anything else on its line is not found.
const char kDurationHeading[] = "[DURA\xC7\xC3O]";
const char kKeywordHeading[] = "[CHAVES]";
const char kPatternHeading[] =
    "[PROS\xD3"
    "DIA]";

// Messages shown through ShowMessage. The two ending in ": " have the offending line appended
// after them.
const char kNotFound[] =
    "Configura\xE7\xE3o da pros\xF3"
    "dia n\xE3o foi achada";
const char kNoDurations[] = "Dura\xE7\xE3o dos difones errada ou ausente";
const char kNoKeywords[] =
    "Pros\xF3"
    "dia: palavras chaves ausentes";
const char kNoPatterns[] =
    "Pros\xF3"
    "dia: especifica\xE7\xF5"
    "es ausentes";
const char kBadPhoneme[] =
    "Configura\xE7\xE3o da pros\xF3"
    "dia: fonema errado: ";
const char kBadKeyword[] =
    "Configura\xE7\xE3o da pros\xF3"
    "dia: chave errada: ";

// The lines of one section: after its heading up to the next line starting with "[",
// without empty and comment lines.  False when the heading is not there.
bool Section(const std::vector<std::string_view>& lines, std::string_view heading,
             std::vector<std::string_view>& body) {
  // Only the first line equal to the heading opens the section. The body is cleared first, so a
  // missing heading leaves it empty.
  body.clear();
  size_t i = 0;
  while (i < lines.size() && base::TrimView(lines[i]) != heading) ++i;
  if (i == lines.size()) return false;
  // Both the end of a section and a comment line are detected by the very first byte of the
  // untrimmed line. An indented '[' or ';' line therefore stays in the body.
  for (++i; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line[0] == '[') break;
    std::string_view trimmed = base::TrimView(line);
    if (trimmed.empty() || line[0] == ';' || line[0] == '*') continue;
    body.push_back(line);
  }
  return true;
}

// Keeps at most the first length bytes; a shorter text comes back whole.
std::string Cut(std::string_view text, size_t length) {
  return std::string(text.substr(0, length));
}

// Bytes that can make up a phoneme name in the diphone list. '2' lets names such as r2 and s2
// through, while any other digit or punctuation separates two names.
bool IsNameChar(unsigned char c) {
  return c == '2' || c == '@' || c == '_' || base::IsLetter(c);
}

std::string UpperKey(std::string_view text) {
  return base::UpperLatin1(text);
}

// Binary search over State().diphones by upper-cased key. It only works because
// MarelaParseDiphoneList sorts the list with the same UpperKey comparison. Case is therefore
// ignored, so "A-R2" and "a-r2" are the same diphone.
bool HasDiphone(const std::string& pair) {
  const std::vector<std::string>& list = State().diphones;
  std::string key = UpperKey(pair);
  auto found = std::lower_bound(
      list.begin(), list.end(), key,
      [](const std::string& entry, const std::string& wanted) { return UpperKey(entry) < wanted; });
  return found != list.end() && UpperKey(*found) == key;
}

// The phoneme put between two whose diphone the voice lacks.  The first choice is a short
// pause, or a glide where the voice has one after the previous phoneme; when the voice
// lacks either diphone of that bridge, the first phoneme it has on both sides is taken
// instead, so the bridge itself never falls silent.
std::string Bridge(const std::string& previous, const std::string& current) {
  std::string first = previous == "r2" && HasDiphone("r2-_") ? "_"
                      : HasDiphone(previous + "-y")          ? "y"
                                                             : "_";
  auto bridges = [&](const std::string& middle) {
    return HasDiphone(previous + "-" + middle) && HasDiphone(middle + "-" + current);
  };
  if (bridges(first)) return first;
  // After a glide its own vowel sounds least foreign (sair: a y i r2); else a short
  // neutral vowel.
  if (previous == "y" && bridges("i")) return "i";
  if (previous == "w" && bridges("u")) return "u";
  // The fallback order matters: the first middle phoneme with both diphones wins. When none works,
  // the first choice is returned even though the voice lacks one of its diphones.
  for (const char* middle : {"_", "@", "y", "w", "i", "e", "a", "u", "o"})
    if (bridges(middle)) return middle;
  return first;
}

// Linear search where the first entry with an exact name wins. Names are stored cut to two bytes,
// so a longer name never matches. An unknown name gets 100 ms.
int32_t DurationOf(std::string_view name) {
  for (const Duration& entry : State().durations)
    if (entry.name == name) return entry.ms;
  return 100;
}

// The two class bytes of an item written as "[XX]token", e.g. "[NO]casa" gives "NO". Anything
// shorter than three bytes gives an empty class, which only an empty pattern field accepts.
std::string ClassOf(std::string_view item) {
  return item.size() >= 3 ? std::string(item.substr(1, 2)) : std::string();
}

}  // namespace
}  // namespace internal

using namespace internal;

// Reads the three sections in order and appends to the state's tables without clearing them;
// MarelaLoadProsody does the clearing. A missing section or a line without '=' stops the parse and
// returns false, but everything stored before that point stays.
bool MarelaParseProsody(std::string_view content) {
  MarelaState& state = State();
  std::vector<std::string_view> lines = SplitLines(content);
  std::vector<std::string_view> body;

  if (!Section(lines, kDurationHeading, body)) {
    ShowMessage(kNoDurations);
    return false;
  }
  for (std::string_view line : body) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      ShowMessage(std::string(kBadPhoneme) + std::string(line));
      return false;
    }
    Duration entry;
    // The phoneme name is cut to two bytes, e.g. "a~x = 90" is stored under "a~".
    entry.name = Cut(base::TrimView(line.substr(0, equals)), 2);
    // A value that fails to parse is reported, but the entry is still kept with the default 100
    // ms.
    if (!ParseInteger(base::TrimView(line.substr(equals + 1)), entry.ms)) {
      ShowMessage(std::string(kBadPhoneme) + std::string(line));
      entry.ms = 100;
    }
    // Entries beyond kDurationMax, like keywords and patterns beyond their own limits below, are
    // dropped without a message.
    if (state.durations.size() < kDurationMax) state.durations.push_back(std::move(entry));
  }

  if (!Section(lines, kKeywordHeading, body)) {
    ShowMessage(kNoKeywords);
    return false;
  }
  for (std::string_view line : body) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      ShowMessage(std::string(kBadKeyword) + std::string(line));
      return false;
    }
    TChave entry;
    entry.keyword = base::UpperLatin1(base::TrimView(line.substr(0, equals)));
    // The class is cut to two bytes and padded with a blank, so "N" becomes "N ". Every class then
    // fills the two bytes between the brackets of an item.
    entry.wordClass = Cut(base::UpperLatin1(base::TrimView(line.substr(equals + 1))), 2);
    // Items carry their class in two fixed places.
    entry.wordClass.resize(2, ' ');
    if (state.keywords.size() < kKeywordMax) state.keywords.push_back(std::move(entry));
  }
  // The sort is stable, so among duplicate keywords the one listed first in the file stays first.
  // MarelaClassify's lower_bound then finds that one, and it needs this order to search at all.
  std::stable_sort(state.keywords.begin(), state.keywords.end(),
                   [](const TChave& a, const TChave& b) { return a.keyword < b.keyword; });

  if (!Section(lines, kPatternHeading, body)) {
    ShowMessage(kNoPatterns);
    return false;
  }
  for (std::string_view raw : body) {
    std::string line = base::UpperLatin1(raw);
    // Lines are upper-cased before these tests, so "hertz=" is accepted too. An unparsable value
    // leaves the previous base pitch in place.
    if (line.rfind("HERTZ=", 0) == 0) {
      int32_t value = 0;
      if (ParseInteger(base::TrimView(std::string_view(line).substr(6)), value))
        state.hertz = value;
      continue;
    }
    if (line.rfind("TABHERTZ=", 0) == 0) {
      std::string_view values = std::string_view(line).substr(9);
      // Up to ten comma-separated values fill tabHertz by pattern digit 0 to 9. Empty or
      // unparsable ones keep their earlier value, which is zero after MarelaLoadProsody. For
      // "TABHERTZ=80,,100", entry 0 is 80, entry 1 is unchanged and entry 2 is 100.
      for (size_t digit = 0; digit < 10 && !values.empty(); ++digit) {
        size_t comma = values.find(',');
        int32_t value = 0;
        if (ParseInteger(base::TrimView(values.substr(0, comma)), value))
          state.tabHertz[digit] = value;
        values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
      }
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ShowMessage(std::string(kBadKeyword) + std::string(raw));
      return false;
    }
    std::string_view classes = base::TrimView(std::string_view(line).substr(0, equals));
    TProsodia entry;
    // The left side is "previous|current|next", each part cut to three bytes. Missing parts stay
    // empty and act as wildcards in MarelaAssignPatterns, e.g. "XX" alone only constrains the
    // previous item.
    std::string* fields[3] = {&entry.previous, &entry.current, &entry.next};
    for (std::string* field : fields) {
      size_t bar = classes.find('|');
      *field = Cut(classes.substr(0, bar), 3);
      classes = bar == std::string_view::npos ? std::string_view() : classes.substr(bar + 1);
    }
    // A pattern is three characters; a shorter one is completed with the level pitch.
    entry.pattern = Cut(base::TrimView(std::string_view(line).substr(equals + 1)), 3);
    entry.pattern.resize(3, '5');
    // Records keep file order, which MarelaAssignPatterns uses as priority: the first record that
    // fits wins.
    if (state.patterns.size() < kPatternMax) state.patterns.push_back(std::move(entry));
  }
  return true;
}

// Resets the tables and the pitch defaults before reading. With all of tabHertz at zero, a file
// lacking TABHERTZ produces no pitch points at all.
bool MarelaLoadProsody(std::string_view path) {
  MarelaState& state = State();
  state.durations.clear();
  state.keywords.clear();
  state.patterns.clear();
  state.hertz = 230;
  state.tabHertz = {};
  std::string content;
  if (!ReadWholeFile(path, content)) {
    ShowMessage(kNotFound);
    return false;
  }
  return MarelaParseProsody(content);
}

// Each kept line gives one diphone from its first two names, e.g. "a r2 ..." becomes "a-r2". A
// line with a single name gives "a-". The list is not cleared here, so MarelaLoadDiphoneList
// clears it before calling.
void MarelaParseDiphoneList(std::string_view content) {
  MarelaState& state = State();
  for (std::string_view raw : SplitLines(content)) {
    std::string_view line = base::TrimView(raw);
    if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
    size_t at = 0;
    auto run = [&](bool names) {
      size_t start = at;
      while (at < line.size() && IsNameChar(static_cast<unsigned char>(line[at])) == names) ++at;
      return line.substr(start, at - start);
    };
    std::string_view first = run(true);
    run(false);
    std::string_view second = run(true);
    state.diphones.push_back(std::string(first) + "-" + std::string(second));
  }
  // This ordering is the one HasDiphone's binary search relies on.
  std::sort(state.diphones.begin(), state.diphones.end(),
            [](const std::string& a, const std::string& b) { return UpperKey(a) < UpperKey(b); });
}

bool MarelaLoadDiphoneList(std::string_view path) {
  State().diphones.clear();
  State().diphones.shrink_to_fit();
  std::string content;
  if (!ReadWholeFile(path, content)) return false;
  MarelaParseDiphoneList(content);
  return true;
}

// Turns text into items "[CC]token" and always starts with the boundary item "[--]". Spaces only
// separate tokens.
std::vector<std::string> MarelaClassify(std::string_view text) {
  const std::vector<TChave>& keywords = State().keywords;
  std::vector<std::string> items = {"[--]"};
  size_t at = 0;
  while (at < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ') {
      ++at;
      continue;
    }
    std::string wordClass, token;
    // Two or more dots in a row collapse into one item "[.-].". A single dot goes to the next
    // branch instead.
    if (c == '.' && at + 1 < text.size() && text[at + 1] == '.') {
      while (at < text.size() && text[at] == '.') ++at;
      wordClass = ".-";
      token = ".";
    } else if (!base::IsLetter(c)) {
      // Any other non-letter byte becomes its own item, with the byte doubled as class, e.g. ","
      // gives "[,,],".
      wordClass = std::string(2, static_cast<char>(c));
      token = std::string(1, static_cast<char>(c));
      ++at;
    } else {
      size_t start = at;
      while (at < text.size() && base::IsLetter(static_cast<unsigned char>(text[at]))) ++at;
      token = std::string(text.substr(start, at - start));
      std::string upper = base::UpperLatin1(token);
      auto found = std::lower_bound(
          keywords.begin(), keywords.end(), upper,
          [](const TChave& entry, const std::string& key) { return entry.keyword < key; });
      // Words are looked up upper-cased in the sorted keywords; unknown words get class "XX".
      wordClass = found != keywords.end() && found->keyword == upper ? found->wordClass : "XX";
    }
    items.push_back("[" + wordClass + "]" + token);
    // A sentence-ending token adds another boundary. For example, "Oi." gives "[--]", "[XX]Oi",
    // "[..].", "[--]" when Oi is not a keyword.
    if (token[0] == '!' || token[0] == '.' || token[0] == '?') items.push_back("[--]");
  }
  return items;
}

// Gives each item "ppp|text", where ppp is the three-digit pitch pattern chosen from the classes
// of the item and its two neighbours. Without usePatterns, every item gets "555".
std::vector<std::string> MarelaAssignPatterns(const std::vector<std::string>& items,
                                              bool usePatterns) {
  const std::vector<TProsodia>& patterns = State().patterns;
  std::vector<std::string> out;
  std::string previousPattern = "5";
  for (size_t i = 0; i < items.size(); ++i) {
    std::string previous = i > 0 ? ClassOf(items[i - 1]) : std::string();
    std::string current = ClassOf(items[i]);
    std::string next = i + 1 < items.size() ? ClassOf(items[i + 1]) : std::string();
    std::string pattern = "555";
    if (usePatterns) {
      auto fits = [](const std::string& field, const std::string& itemClass) {
        return field.empty() || field == itemClass;
      };
      // Records are tried in file order and the first fit is used. An empty field accepts any
      // class, while the missing neighbour at either end of the list only fits an empty field.
      for (const TProsodia& record : patterns) {
        if (fits(record.previous, previous) && fits(record.current, current) &&
            fits(record.next, next)) {
          pattern = record.pattern;
          break;
        }
      }
      // A leading '?' takes the last digit of the previous item's pattern, so the melody
      // continues: after "315", "?42" becomes "542".
      if (!pattern.empty() && pattern[0] == '?') pattern[0] = previousPattern.back();
    }
    previousPattern = pattern;
    // Items are "[CC]" plus text, so the text starts at byte 4; "[XX]Oi" gives "Oi".
    std::string text = items[i].size() > 4 ? items[i].substr(4) : std::string();
    out.push_back(pattern + "|" + text);
  }
  return out;
}

// Turns phoneme lines into MBROLA lines "name ms [position pitch]...". Durations are scaled by
// stress and rateFactor, and pitch comes from the current word's pattern digits through tabHertz
// and hertz. Each non-empty phoneme is checked against the diphone list, with a bridge phoneme
// inserted where needed.
std::vector<std::string> MarelaTimeAndPitch(const std::vector<std::string>& phonemes,
                                            double pitchFactor, double rateFactor) {
  MarelaState& state = State();
  std::vector<std::string> lines;
  std::string pattern = "555";
  int32_t scale = 100;
  int stress = 0;
  size_t markerLength = 0;
  std::string previous = "_";
  std::string& current = state.currentPhoneme;

  // Only a phoneme line can meet a diphone the voice lacks; the lines around words carry
  // the phoneme already checked.
  auto output = [&](std::string line, bool phoneme) {
    // currentPhoneme lives in the state and is compared with the phoneme output before it. After a
    // word separator it is cleared, so a separator line is never bridged.
    if (phoneme && !current.empty() && !HasDiphone(previous + "-" + current)) {
      ++state.insertions;
      lines.push_back(Bridge(previous, current) + " 50");
    }
    lines.push_back(std::move(line));
  };

  for (size_t i = 0; i < phonemes.size(); ++i) {
    std::string item = phonemes[i];
    // A phoneme is last in its word when the next line is the empty word separator or the list
    // ends.
    bool lastInWord = i + 1 == phonemes.size() || phonemes[i + 1].empty();
    if (item.empty()) {
      scale = 100;
      current.clear();
      output("", false);
      continue;
    }
    // A marker ";ppp|word" sets the pattern for the phonemes that follow and is passed on as
    // ";word". Its length is the word length plus one, e.g. ";555|Oi" becomes ";Oi" with length 3.
    if (item[0] == ';' && item.size() >= 5 && item[4] == '|') {
      pattern = item.substr(1, 3);
      item.erase(1, 4);
      markerLength = item.size();
      stress = 0;
      output(item, false);
      continue;
    }
    // '>' marks the stressed phoneme, which is lengthened to 145% and gets the stress pitch
    // points. Scale stays at 145 until a '\xA8' prefix or a word separator resets it.
    if (item[0] == '>') {
      scale = 145;
      stress = 2;
      item.erase(0, 1);
      if (!item.empty() && item[0] == '\xA8') item.erase(0, 1);
    } else if (item[0] == '\xA8') {
      item.erase(0, 1);
      scale = 100;
    }
    int32_t duration = 100;
    // Pauses: "_" lasts 100 ms and "_ 30" gives its own 30 ms. Other names such as "_," are looked
    // up in the durations, and every one is written as "_".
    if (!item.empty() && item[0] == '_') {
      if (item == "_") {
        duration = 100;
      } else if (item.size() > 2 && item[1] == ' ') {
        if (!ParseInteger(base::TrimView(std::string_view(item).substr(2)), duration))
          duration = 100;
      } else {
        duration = DurationOf(item);
      }
      item = "_";
    } else {
      duration = DurationOf(item);
      if (stress < 2) {
        // Only unstressed phonemes of long words are shortened: words of 9 to 12 letters to 90%,
        // longer ones to 80%. A 100 ms phoneme in a 10-letter word (marker length 11) gets 90 ms.
        if (markerLength > 13)
          duration = duration * 80 / 100;
        else if (markerLength > 9)
          duration = duration * 90 / 100;
      }
    }
    current = item;
    // For example, 80 ms with a scale of 145 and a rateFactor of 1.0 gives 11600, which yields 116
    // ms. A non-finite or huge product gives 0.
    double scaled = std::trunc(static_cast<double>(duration) * scale * rateFactor);
    int64_t ms =
        std::isfinite(scaled) && std::fabs(scaled) < 9e15 ? static_cast<int64_t>(scaled) / 100 : 0;
    // The synthesizer crashes on a negative duration (a negative entry of the file, or
    // a rate factor below zero).
    if (ms < 0) ms = 0;
    std::string line = item + " " + std::to_string(ms);

    // Pitch points: (pattern digit, position in percent).
    std::vector<std::pair<size_t, int>> points;
    // The first phoneme of a word carries pattern digit 0 at its middle. The stressed phoneme
    // carries digit 1 at 80%, and the word's last phoneme after the stress carries digit 2. Other
    // phonemes get no pitch point.
    if (stress == 0) {
      points.push_back({0, 50});
      stress = 1;
    } else if (stress == 2) {
      points.push_back({1, 80});
      stress = 3;
      // A word stressed on its last phoneme (sofá, jardim) ends its melody there: without
      // the last digit a statement would not fall at its end nor a question rise.
      if (lastInWord) points.push_back({2, 100});
    } else if (stress == 3 && lastInWord) {
      points.push_back({2, 50});
    }
    for (auto [digitAt, position] : points) {
      if (digitAt >= pattern.size() || !base::IsDigit(static_cast<unsigned char>(pattern[digitAt])))
        continue;
      // The digit selects a percentage of the base pitch. With tabHertz[5] = 100, hertz 230 and a
      // pitchFactor of 1.0, the result is 230 Hz. A zero entry adds no point.
      int32_t percent = state.tabHertz[static_cast<size_t>(pattern[digitAt] - '0')];
      if (percent == 0) continue;
      double hz = std::trunc(static_cast<double>(percent) * pitchFactor * state.hertz);
      int64_t pitch =
          std::isfinite(hz) && std::fabs(hz) < 9e15 ? static_cast<int64_t>(hz) / 100 : 0;
      // A pitch below 1 Hz (a pitch setting of -11 or less) garbles the sound; the
      // phoneme keeps the pitch around it instead.
      if (pitch > 0) line += " " + std::to_string(position) + " " + std::to_string(pitch);
    }
    output(std::move(line), true);
    // Only phoneme lines move previous on; markers and separators leave it as it was.
    previous = current;
  }
  return lines;
}

}  // namespace marela
