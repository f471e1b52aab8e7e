// Number words, and the time and the date from recorded words.
#include "speech/numbers.h"

#include <iterator>
#include <vector>

#include "base/bytes.h"
#include "base/wav_header.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/trace/trace.h"
#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

constexpr const char* kUnits[10] = {"zero",  "um",   "dois", "tres", "quatro",
                                    "cinco", "seis", "sete", "oito", "nove"};
constexpr const char* kTeens[10] = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                    "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr const char* kTens[10] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                   "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr const char* kHundreds[10] = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Scale words of the first four groups of three digits; each ends with a space.
constexpr const char* kScaleOne[4] = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil "};
constexpr const char* kScaleMany[4] = {
    "trilh\xF5"
    "es ",
    "bilh\xF5"
    "es ",
    "milh\xF5"
    "es ",
    "mil "};
constexpr const char* kWeekdays[7] = {"Domingo", "Segunda", "Terca", "Quarta",
                                      "Quinta",  "Sexta",   "Sabado"};
constexpr const char* kMonths[13] = {"",        "Janeiro",  "Fevereiro", "Marco",  "Abril",
                                     "Maio",    "Junho",    "Julho",     "Agosto", "Setembro",
                                     "Outubro", "Novembro", "Dezembro"};

constexpr size_t kMaxSamples = 30000;

std::string ThreeDigits(int h, int t, int u) {
  if (h == 0 && t == 0 && u == 0) return "";
  if (h == 1 && t == 0 && u == 0) return "cem";
  std::string words;
  if (h != 0) {
    words = kHundreds[h];
    if (t == 0 && u == 0) return words;
    words += " e ";
  }
  if (t == 1) return words + kTeens[u];
  if (t != 0) {
    words += kTens[t];
    if (u == 0) return words;
    words += " e ";
  }
  if (u != 0) words += kUnits[u];
  return words;
}

// Day of the week, 0 = Sunday, of a Gregorian date.
int Weekday(int day, int month, int year) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int index = (month - 1) % 12;
  if (index < 0) index += 12;
  int w = (year + year / 4 - year / 100 + year / 400 + kOffsets[index] + day) % 7;
  return w < 0 ? w + 7 : w;
}

// Plays the collected samples as one sound and waits for it.
void PlayCollected(std::vector<uint8_t>& samples, std::string& names) {
  if (!names.empty()) host::trace::Write("words", names);
  names.clear();
  if (samples.empty()) return;
  std::vector<uint8_t> image =
      base::WavMakeHeader(static_cast<uint32_t>(samples.size()), 11025, 1, 8);
  image.insert(image.end(), samples.begin(), samples.end());
  samples.clear();
  WavPlayImageWait(image.data(), image.size());
  SpeechWaitWhileBusy();
}

}  // namespace

std::string NumberToWords(int64_t n) {
  if (n == 0) return "zero";
  if (n < 0 || n > 999999999999999LL) return "";
  std::string digits = base::Decimal(n);
  digits.insert(0, 15 - digits.size(), '0');
  std::string groups[5];
  int lastNonEmpty = -1;
  for (int g = 0; g < 5; ++g) {
    int h = digits[g * 3] - '0', t = digits[g * 3 + 1] - '0', u = digits[g * 3 + 2] - '0';
    groups[g] = ThreeDigits(h, t, u);
    if (g < 4 && !groups[g].empty()) {
      bool one = h == 0 && t == 0 && u == 1;
      groups[g] += " ";
      groups[g] += one ? kScaleOne[g] : kScaleMany[g];
    }
    if (!groups[g].empty()) lastNonEmpty = g;
  }
  std::string result;
  bool earlier = false;
  for (int g = 0; g < 5; ++g) {
    if (groups[g].empty()) continue;
    if (g == lastNonEmpty && earlier) result += "e ";
    result += groups[g];
    earlier = true;
  }
  // One thousand is said mil, not um mil.
  if (result.rfind("um mil", 0) == 0 && result.rfind("um milh", 0) != 0) result.erase(0, 3);
  return result;
}

std::string WordFileName(std::string_view word) {
  std::string name;
  for (char c : word) {
    if (c == '\xE3')
      c = 'a';
    else if (c == '\xF5')
      c = 'o';
    name += c;
  }
  if (name == "dezessete") name = "dezeset";
  return ("_" + name).substr(0, 8);
}

void SpeakWords(std::string_view words, Gender gender) {
  std::string text = std::string(words) + " *";
  std::vector<std::string> list;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) list.push_back(text.substr(start, i - start));
  }
  if (!list.empty()) list.pop_back();  // the sentinel

  std::vector<uint8_t> samples;
  std::string names;
  for (size_t w = 0; w < list.size(); ++w) {
    std::string name = WordFileName(list[w]);
    if (gender == Gender::Feminine && w + 1 == list.size()) {
      if (name == "_um")
        name = "_uma";
      else if (name == "_dois")
        name = "_duas";
    }
    std::string bytes;
    host::fs::ReadWholeFile(host::fs::ToHostPath(LettersFolder() + name + ".wav"), bytes);
    if (bytes.size() <= 44) continue;
    size_t count = bytes.size() - 44;
    if (samples.size() + count > kMaxSamples) PlayCollected(samples, names);
    // A single recording longer than the buffer is cut to fit.
    count = std::min(count, kMaxSamples);
    samples.insert(samples.end(), bytes.begin() + 44,
                   bytes.begin() + 44 + static_cast<long>(count));
    if (!names.empty()) names += ' ';
    names += name;
  }
  PlayCollected(samples, names);
}

void SpeakHoursMinutes(int hours, int minutes) {
  SpeakWords(NumberToWords(hours), Gender::Feminine);
  PlaySoundName(hours < 2 ? "_hora" : "_horas");
  if (minutes != 0) {
    SpeakWords(NumberToWords(minutes), Gender::Masculine);
    PlaySoundName(minutes < 2 ? "_minuto" : "_minutos");
  }
}

void SpeakTimeNow() {
  int hour, minute, second, hundredths;
  screen::NowTime(hour, minute, second, hundredths);
  SpeakHoursMinutes(hour, minute);
}

void SpeakDate(int day, int month, int year) {
  PlaySoundName(std::string("_") + kWeekdays[Weekday(day, month, year)]);
  if (day == 1)
    PlaySoundName("_primeir");
  else
    SpeakWords(NumberToWords(day), Gender::Masculine);
  PlaySoundName("_de");
  if (month >= 1 && month <= 12) PlaySoundName("_" + std::string(kMonths[month]).substr(0, 7));
  PlaySoundName("_de");
  if (year >= 2000) SpeakWords(NumberToWords(2000), Gender::Masculine);
  if (year > 2000) PlaySoundName("_e");
  if (year % 100 != 0) SpeakWords(NumberToWords(year % 100), Gender::Masculine);
}

void SpeakToday() {
  int year, month, day, weekday;
  screen::TodayDate(year, month, day, weekday);
  SpeakDate(day, month, year);
}

}  // namespace speech
