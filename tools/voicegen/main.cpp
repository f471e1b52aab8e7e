// voicegen: builds the voice's data from the reference synthesizer: the diphone database
// and every recording of the letters folder, with fast versions in rapido/.
//   voicegen DIFONES_FOLDER LETRAS_FOLDER
//   voicegen --list      prints the unit inventory (name and reference phonemes)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/voicegen/audio.h"
#include "tools/voicegen/database.h"
#include "tools/voicegen/inventory.h"
#include "tools/voicegen/recordings.h"
#include "tools/voicegen/speaker.h"

namespace fs = std::filesystem;
using namespace voicegen;

namespace {

constexpr int kUnitSpeed = 210;    // words per minute of the units
constexpr int kPromptSpeed = 175;  // of the recordings
constexpr int kFastSpeed = 280;    // of their fast versions

// Says a text at the speaker's current speed and pitch, brings it to the output rate, trims its
// silent ends, levels it and returns a complete 8-bit WAV image; both passes of WriteRecordings go
// through it.
std::vector<std::uint8_t> RecordingBytes(Speaker& speaker, const std::string& text) {
  Utterance said = speaker.SayText(text);
  Samples s = HalveRate(said.samples);
  TrimSilence(s, 0.01f, 110);
  // Loudness is measured where the recording is loudest, a vowel, so that recordings
  // and synthesized words sound equally loud.
  double rms = 0;
  const std::size_t window = kOutputRate / 10;
  // The windows are a tenth of a second long and overlap, each starting a quarter window after the
  // last; the loudest one sets rms.
  for (std::size_t at = 0; at + window <= s.size(); at += window / 4) {
    rms = std::max(rms, Rms(s, at, at + window));
  }
  // A recording shorter than one window never enters the loop, so its whole length is measured
  // instead.
  if (s.size() < window) rms = Rms(s, 0, s.size());
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  // Near-silent output is left unscaled. Otherwise, for example, rms 0.061 gives a gain of 2; with
  // a peak of 0.5 that would reach 1.0, above the 0.68 limit, so the gain drops to 1.36.
  if (rms > 1e-6) {
    double gain = kTargetRms / rms;
    if (peak * gain > kUnitPeakLimit) gain = kUnitPeakLimit / peak;
    Scale(s, gain);
  }
  Fade(s, 55, 110);
  return MakeWav(ToUnsigned8(s));
}

// Writes every recording twice under the same name, at prompt speed into the letters folder and at
// fast speed into rapido/, then the touch tones; it returns false at the first failed write,
// leaving the later files unwritten.
bool WriteRecordings(Speaker& speaker, const fs::path& letters) {
  fs::create_directories(letters / "rapido");
  speaker.SetPitch(Pitch::Natural);
  for (const Recording& r : Recordings()) {
    // Speed is set on every pass because the fast version of the previous recording left the
    // faster speed in place.
    speaker.SetSpeed(kPromptSpeed);
    if (!WriteFile((letters / (r.name + ".wav")).string(), RecordingBytes(speaker, r.text))) {
      return false;
    }
    speaker.SetSpeed(kFastSpeed);
    if (!WriteFile((letters / "rapido" / (r.name + ".wav")).string(),
                   RecordingBytes(speaker, r.text))) {
      return false;
    }
  }
  for (const std::string& name : TouchToneNames()) {
    // The key is the name's last character, so "dtmf_X" gives 'X'.
    char key = name.back();
    if (!WriteFile((letters / (name + ".wav")).string(),
                   MakeWav(ToUnsigned8(TouchTone(key, 0.16))))) {
      return false;
    }
    if (!WriteFile((letters / "rapido" / (name + ".wav")).string(),
                   MakeWav(ToUnsigned8(TouchTone(key, 0.09))))) {
      return false;
    }
  }
  return true;
}

bool WriteDatabase(Speaker& speaker, const fs::path& folder) {
  fs::create_directories(folder);
  speaker.SetPitch(Pitch::Flat);
  speaker.SetSpeed(kUnitSpeed);
  std::vector<Unit> units = BuildInventory();
  std::vector<Samples> cut;
  for (const Unit& unit : units) {
    // cut[i] belongs to units[i], and LevelUnits pairs them by position, so an empty unit is
    // reported but kept in its place.
    cut.push_back(CutUnit(speaker, unit));
    if (cut.back().empty()) std::fprintf(stderr, "voicegen: unit %s is empty\n", unit.name.c_str());
  }
  DatabaseFiles files = LayDatabase(LevelUnits(units, std::move(cut)));
  return WriteFile((folder / "DIFONES2.IND").string(), files.index) &&
         WriteFile((folder / "DIFONES2.DIF").string(), files.samples);
}

}  // namespace

int main(int argc, char** argv) {
  // Lists each unit as its name, a tab and its phonemes, with any carrier first in parentheses;
  // the onset b with the vowel a prints "$BA", a tab, then "(@)b'a".
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Unit& unit : BuildInventory()) {
      std::printf(
          "%s\t%s%s\n", unit.name.c_str(), unit.carrierBefore.empty() ? "" : "(",
          (unit.carrierBefore.empty() ? unit.phonemes : unit.carrierBefore + ")" + unit.phonemes)
              .c_str());
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: voicegen DIFONES_FOLDER LETRAS_FOLDER | voicegen --list\n");
    return 2;
  }
  Speaker speaker;
  if (!speaker.ok()) {
    std::fprintf(stderr, "voicegen: the reference synthesizer (pt-br) did not start\n");
    return 1;
  }
  // The database is written first and leaves the pitch flat; WriteRecordings sets it back to
  // natural before saying anything.
  if (!WriteDatabase(speaker, argv[1])) {
    std::fprintf(stderr, "voicegen: cannot write the database into %s\n", argv[1]);
    return 1;
  }
  if (!WriteRecordings(speaker, argv[2])) {
    std::fprintf(stderr, "voicegen: cannot write the recordings into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
