// voicecheck: measures the built-in voice over a word list.
//   voicecheck DIFONES_FOLDER LETRAS_FOLDER [WORDLIST [DISAGREEMENTS]]
// Coverage: every word (UTF-8, one per line; default the Brazilian word list) is
// transcribed by our rules and its units are looked up through the engine's own
// decomposition, counting the unit plays that found a unit against those that fell back to
// noise or silence. Agreement: our transcription and the reference synthesizer's are read
// into one broad phoneme set and compared, the stressed syllable and the whole sequence.
// The words that disagree are written to DISAGREEMENTS, one per line:
// word, ours, reference.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "engines/diphone/diphone.h"
#include "tools/voicecheck/broad.h"
#include "tools/voicegen/speaker.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: voicecheck DIFONES LETRAS [WORDLIST [DISAGREEMENTS]]\n");
    return 2;
  }
  std::string wordList = argc > 3 ? argv[3] : "/usr/share/dict/brazilian";
  std::string disagreementsPath = argc > 4 ? argv[4] : "";
  int opened = diphone::DiphoneOpen(argv[2], argv[1]);
  if (opened != diphone::kOpenReady) {
    std::fprintf(stderr, "voicecheck: the voice did not open (%d)\n", opened);
    return 1;
  }
  voicegen::Speaker reference;
  if (!reference.ok()) {
    std::fprintf(stderr, "voicecheck: the reference synthesizer did not start\n");
    return 1;
  }
  std::ifstream in(wordList);
  if (!in) {
    std::fprintf(stderr, "voicecheck: cannot read %s\n", wordList.c_str());
    return 1;
  }
  std::ofstream disagreements;
  if (!disagreementsPath.empty()) disagreements.open(disagreementsPath);

  long words = 0, found = 0, missed = 0, stressAgree = 0, sequenceAgree = 0, compared = 0;
  long sequenceAgreeLoose = 0;
  std::map<std::string, long> missing;
  std::string word;
  while (std::getline(in, word)) {
    if (word.empty()) continue;
    ++words;
    std::string phonetic = diphone::DiphoneTranscribe(base::Utf8ToCp1252(word));
    for (const diphone::DiphoneUnit& unit :
         diphone::DiphoneDryRun(phonetic, diphone::PunctSounds::AsPauses)) {
      switch (unit.result) {
        case diphone::DiphoneUnitResult::Found:
          ++found;
          break;
        case diphone::DiphoneUnitResult::Noise:
        case diphone::DiphoneUnitResult::Silent:
          ++missed;
          ++missing[unit.name];
          break;
        default:
          break;
      }
    }
    voicecheck::Broad ours = voicecheck::FromOurs(phonetic);
    voicecheck::Broad theirs = voicecheck::FromReference(reference.Transcribe(word));
    if (ours.spelled) continue;
    ++compared;
    bool stressOk = ours.stressFromEnd == theirs.stressFromEnd;
    bool sequenceOk = ours.phones == theirs.phones;
    // The same comparison without the open/closed distinction of e and o.
    auto loose = [](std::vector<std::string> phones) {
      for (std::string& p : phones) {
        if (p[0] == 'E') p[0] = 'e';
        if (p[0] == 'O') p[0] = 'o';
      }
      return phones;
    };
    stressAgree += stressOk;
    sequenceAgree += sequenceOk;
    sequenceAgreeLoose += loose(ours.phones) == loose(theirs.phones);
    if (disagreements.is_open() && (!stressOk || !sequenceOk)) {
      disagreements << word << '\t' << ours.Text() << '\t' << theirs.Text() << '\n';
    }
  }
  long plays = found + missed;
  std::printf("words: %ld\n", words);
  std::printf("unit plays: %ld, found %ld (%.3f%%), noise or silence %ld\n", plays, found,
              plays ? 100.0 * found / plays : 0.0, missed);
  std::printf("words compared with the reference: %ld\n", compared);
  std::printf("stress agrees: %.2f%%\n", compared ? 100.0 * stressAgree / compared : 0.0);
  std::printf("whole sequence agrees: %.2f%%\n", compared ? 100.0 * sequenceAgree / compared : 0.0);
  std::printf("whole sequence agrees, e/E and o/O merged: %.2f%%\n",
              compared ? 100.0 * sequenceAgreeLoose / compared : 0.0);
  std::vector<std::pair<long, std::string>> worst;
  for (const auto& [name, count] : missing) worst.push_back({count, name});
  std::sort(worst.rbegin(), worst.rend());
  for (std::size_t i = 0; i < worst.size() && i < 15; ++i) {
    std::printf("  missing %s: %ld\n", worst[i].second.c_str(), worst[i].first);
  }
  diphone::DiphoneClose();
  return 0;
}
