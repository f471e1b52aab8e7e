// Number words, and the time and the date from recorded words.
#include "speech/numbers.h"

#include <iterator>
#include <vector>

#include "base/number_words.h"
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

constexpr const char* kWeekdays[7] = {"Domingo", "Segunda", "Terca", "Quarta",
                                      "Quinta",  "Sexta",   "Sabado"};
// Index 0 is empty so that month numbers 1 to 12 index the names directly.
constexpr const char* kMonths[13] = {"",        "Janeiro",  "Fevereiro", "Marco",  "Abril",
                                     "Maio",    "Junho",    "Julho",     "Agosto", "Setembro",
                                     "Outubro", "Novembro", "Dezembro"};

// The most sample bytes gathered before they are played as one sound.
constexpr size_t kMaxSamples = 30000;

// Day of the week, 0 = Sunday, of a Gregorian date.
int Weekday(int day, int month, int year) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count in the previous year. Worked: 1 Jan 2000 uses 1999, giving
  // 1999+499-19+4+0+1 = 2484, and 2484 % 7 = 6, Saturday.
  if (month < 3) year -= 1;
  int index = (month - 1) % 12;
  // The index and the result are moved into range for months below 1 and negative years.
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
  // After the image, also waits until the speech side is idle.
  SpeechWaitWhileBusy();
}

}  // namespace

std::string WordFileName(std::string_view word) {
  std::string name;
  for (char c : word) {
    if (c == '\xE3')
      c = 'a';
    else if (c == '\xEA')
      c = 'e';
    else if (c == '\xF5')
      c = 'o';
    else if (c == '\xFC')
      c = 'u';
    name += c;
  }
  // dezesseis and dezessete would both be cut to _dezesse; this keeps them apart as _dezeset.
  if (name == "dezessete") name = "dezeset";
  // The underscore counts toward the 8 characters: nove gives _nove, and dezenove gives _dezenov.
  return ("_" + name).substr(0, 8);
}

void SpeakWords(std::string_view words, Gender gender) {
  // The sentinel makes the last word end at a space like the others; runs of spaces produce no
  // empty words.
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
    // Only the last word changes gender, so vinte e dois becomes vinte e duas.
    if (gender == Gender::Feminine && w + 1 == list.size()) {
      if (name == "_um")
        name = "_uma";
      else if (name == "_dois")
        name = "_duas";
    }
    std::string bytes;
    host::fs::ReadWholeFile(host::fs::ToHostPath(LettersFolder() + name + ".wav"), bytes);
    // A file no longer than its 44-byte header adds no sound; the data is taken to start right
    // after that header.
    if (bytes.size() <= 44) continue;
    size_t count = bytes.size() - 44;
    // What has been gathered is played first when this word would pass the limit.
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
  SpeakWords(base::NumberWords(hours), Gender::Feminine);
  // Hours are said in the feminine, and 0 and 1 take the singular hora.
  PlaySoundName(hours < 2 ? "_hora" : "_horas");
  if (minutes != 0) {
    SpeakWords(base::NumberWords(minutes), Gender::Masculine);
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
    SpeakWords(base::NumberWords(day), Gender::Masculine);
  PlaySoundName("_de");
  // Month file names are cut to 7 letters, so Fevereiro becomes _Feverei.
  if (month >= 1 && month <= 12) PlaySoundName("_" + std::string(kMonths[month]).substr(0, 7));
  PlaySoundName("_de");
  // Worked: 2024 says the words of 2000, then _e, then the words of 24.
  if (year >= 2000) SpeakWords(base::NumberWords(2000), Gender::Masculine);
  if (year > 2000) PlaySoundName("_e");
  if (year % 100 != 0) SpeakWords(base::NumberWords(year % 100), Gender::Masculine);
}

void SpeakToday() {
  int year, month, day, weekday;
  screen::TodayDate(year, month, day, weekday);
  SpeakDate(day, month, year);
}

}  // namespace speech
