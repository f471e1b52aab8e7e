// Diphone voice speed: building the images of a phrase of about 30 seconds of sound,
// against the phrase's own duration.
//   diphone_speed_bench [--synthetic | LETTERS_FOLDER DIPHONE_FOLDER]
// The voice of the two folders given, else the configured one (Orvalo.ini's folders), is
// used when it opens; otherwise, or with --synthetic, a small generated database of
// consonant-vowel units stands in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/diphone/diphone.h"
#include "speech/speech.h"
#include "tests/support/diphone_files.h"

namespace {

// Unit byte counts are divided by this rate to give seconds of sound.
constexpr double kRate = 11025;

using testing_support::IndexRecord;

// Units "$" + consonant + vowel and "$" + vowel of 1200 bytes (about 0.11 s), lone
// consonants of 600; rules that end every vowel's output with a space, so that each
// consonant-vowel pair is one token.
std::filesystem::path MakeSyntheticVoice() {
  // The process id keeps concurrent runs from sharing a folder.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvalo-diphone-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "letras");
  std::filesystem::create_directories(folder / "difones");
  const std::string consonants = "BCDFGJKLMNPQRSTVXZ";
  const std::string vowels = "AEIOU";
  std::vector<std::pair<std::string, uint32_t>> units;
  for (char v : vowels) units.push_back({std::string("$") + v, 1200});
  for (char c : consonants) {
    units.push_back({std::string("$") + c, 600});
    for (char v : vowels) units.push_back({std::string("$") + c + v, 1200});
  }
  // Sorting puts the index records in name order; each record's offset is the size of the samples
  // written so far, so the units lie back to back in the sample file.
  std::sort(units.begin(), units.end());
  std::string index, samples;
  for (const auto& [name, length] : units) {
    index += IndexRecord(name, length, static_cast<uint32_t>(samples.size()));
    // Sample bytes run between 96 and 159, repeating every 64 samples: i 0 gives 96, i 9 gives
    // 159, i 10 gives 102.
    for (uint32_t i = 0; i < length; ++i) samples += static_cast<char>(128 + ((i * 7) % 64) - 32);
  }
  testing_support::WriteBytes(folder / "difones/DIFONES2.IND", index);
  testing_support::WriteBytes(folder / "difones/DIFONES2.DIF", samples);
  std::string rules;
  // Each vowel maps to its lower-case letter plus a space, each consonant to its lower-case letter
  // alone; 'A' + 32 is 'a'.
  for (char v : vowels) rules += std::string("(") + v + ")=" + static_cast<char>(v + 32) + " |\n";
  for (char c : consonants)
    rules += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
  // H is silent, and W and Y read as vowels with the closing space.
  rules += "(H)=|\n(W)=u |\n(Y)=i |\n";
  testing_support::WriteBytes(folder / "difones/regras.rgr", rules);
  testing_support::WriteBytes(folder / "difones/portug.exc", "");
  return folder;
}

const char* const kWords[] = {
    "o",          "menino",      "comeu", "a",      "banana", "na",       "casa",  "da",
    "vizinha",    "depois",      "de",    "voltar", "da",     "escola",   "e",     "a",
    "professora", "pediu",       "que",   "todos",  "lessem", "um",       "livro", "sobre",
    "animais",    "brasileiros", "para",  "a",      "semana", "seguinte",
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  unsetenv("ORVALO_TRACE");
  bool synthetic = argc > 1 && std::strcmp(argv[1], "--synthetic") == 0;

  std::filesystem::path made;
  int opened = -1;
  const char* voice = "configured voice";
  // Two folder arguments open that voice directly; one argument other than --synthetic uses the
  // configured voice.
  if (argc > 2) {
    opened = diphone::DiphoneOpen(argv[1], argv[2]);
    voice = "voice of the folders given";
  } else if (!synthetic) {
    opened = speech::SpeechOpenVoice();
  }
  // Any result other than kOpenReady falls back to the generated voice.
  if (opened != diphone::kOpenReady) {
    made = MakeSyntheticVoice();
    // The close comes before the new open, whatever state the first attempt left.
    diphone::DiphoneClose();
    opened = diphone::DiphoneOpen((made / "letras").string(), (made / "difones").string());
    voice = "synthetic voice";
    if (opened != diphone::kOpenReady) {
      std::fprintf(stderr, "the synthetic voice did not open: %d\n", opened);
      return 1;
    }
  }
  diphone::DiphoneSetCuts(400, 0, 100);

  // Grow the phrase until its sound lasts 30 seconds.
  std::string text;
  std::string phonetic;
  double soundSeconds = 0;
  size_t words = 0;
  size_t units = 0;
  // Each round adds ten words and transcribes the whole phrase again; at 11025 bytes a second,
  // 330750 bytes of units make the 30 s.
  while (soundSeconds < 30.0) {
    for (int i = 0; i < 10; ++i, ++words) {
      text += kWords[words % (sizeof kWords / sizeof kWords[0])];
      // Every twelfth word ends a sentence: word indexes 11, 23, ... are followed by ". ".
      text += (words % 12 == 11) ? ". " : " ";
    }
    diphone::DiphoneTranscribe(text, phonetic);
    std::vector<diphone::DiphoneUnit> list =
        diphone::DiphoneDryRun(phonetic, diphone::PunctSounds::AsPauses);
    int64_t bytes = 0;
    for (const diphone::DiphoneUnit& unit : list) bytes += unit.bytes;
    soundSeconds = static_cast<double>(bytes) / kRate;
    units = list.size();
  }

  // Best of five measurements, each repeating the phrase for at least a fifth of a second.
  double bestTranscribe = 1e9;
  double bestAssemble = 1e9;
  for (int measurement = 0; measurement < 5; ++measurement) {
    int repeats = 0;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration transcribe{}, assemble{};
    // Each measurement runs for at least 0.2 s and at least three repeats, so a short phrase is
    // still averaged over several runs.
    while (Seconds(std::chrono::steady_clock::now() - start) < 0.2 || repeats < 3) {
      auto t0 = std::chrono::steady_clock::now();
      diphone::DiphoneTranscribe(text, phonetic);
      auto t1 = std::chrono::steady_clock::now();
      // The dry run's result is discarded; only its time counts.
      diphone::DiphoneDryRun(phonetic, diphone::PunctSounds::AsPauses);
      auto t2 = std::chrono::steady_clock::now();
      transcribe += t1 - t0;
      assemble += t2 - t1;
      ++repeats;
    }
    // These are per-run averages; the minimum over five measurements keeps the least disturbed
    // one.
    bestTranscribe = std::min(bestTranscribe, Seconds(transcribe) / repeats);
    bestAssemble = std::min(bestAssemble, Seconds(assemble) / repeats);
  }

  std::printf("diphone voice (%s): phrase of %zu words, %zu unit requests, %.1f s of sound\n",
              voice, words, units, soundSeconds);
  // The speed factor is seconds of sound over seconds of work: 30 s in 3 ms is 10000.
  std::printf("  transcription: %.3f ms (%.0f times faster than real time)\n", bestTranscribe * 1e3,
              soundSeconds / bestTranscribe);
  std::printf("  image assembly: %.3f ms (%.0f times faster than real time; goal 500)\n",
              bestAssemble * 1e3, soundSeconds / bestAssemble);
  std::printf("  both: %.0f times faster than real time\n",
              soundSeconds / (bestTranscribe + bestAssemble));

  diphone::DiphoneClose();
  // made is set only when the generated voice was built; the error_code overload keeps a failed
  // removal from throwing.
  if (!made.empty()) {
    std::error_code error;
    std::filesystem::remove_all(made, error);
  }
  return 0;
}
