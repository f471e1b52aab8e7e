// Marela, the Portuguese text-to-speech engine that drives MBROLA: text normalisation,
// classification and pitch patterns, phonetic transcription, durations and pitch, and
// the engine's control.  Every stage's result is text, so tests compare text.
//
// The engine is a leaf: it plays nothing itself and shows nothing itself.  The speech
// front end hands it a sink (MarelaSetSink) through which finished sound images go to the
// WAV player and configuration messages reach the screen and the voice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marela {

// What the engine needs from the program around it.  A missing operation does nothing
// (answers false).
struct MarelaSink {
  // Plays a WAV image (header and samples); returns once the samples are queued.
  void (*playImage)(const uint8_t* image, size_t size) = nullptr;
  // True while queued sound is still playing.
  bool (*playing)() = nullptr;
  // Stops the sound at once.
  void (*stop)() = nullptr;
  // The two fast-speech playback flags (rate factor 1.5, cutting to 8 bits).
  void (*getFastSpeech)(bool& rateFactor, bool& cutting) = nullptr;
  void (*setFastSpeech)(bool rateFactor, bool cutting) = nullptr;
  // True when a key is waiting, so an utterance stops being synthesised.
  bool (*interrupted)() = nullptr;
  // Shows and speaks a configuration message.
  void (*message)(std::string_view text) = nullptr;
};
void MarelaSetSink(const MarelaSink& sink);

// Normalisation.
std::string MarelaNormalize(std::string_view text);
bool MarelaLoadAbbreviations(std::string_view path);

// Transcription.
bool MarelaLoadRules(std::string_view nrlPath, std::string_view excPath);
void MarelaReleaseRules();
std::vector<std::string> MarelaTranscribe(const std::vector<std::string>& annotated);

// Prosody.
bool MarelaLoadProsody(std::string_view path);
bool MarelaLoadDiphoneList(std::string_view path);
std::vector<std::string> MarelaClassify(std::string_view text);
std::vector<std::string> MarelaAssignPatterns(const std::vector<std::string>& items,
                                              bool usePatterns);
std::vector<std::string> MarelaTimeAndPitch(const std::vector<std::string>& phonemes,
                                            double pitchFactor, double rateFactor);

// The diphone table in an MBROLA voice database's header: pairs of phoneme names, in file
// order.  False with a reason in error when the file is not an MBROLA voice or is cut
// short.  The path is a host path.
struct DiphoneTable {
  std::string version;
  uint16_t sampleRate = 0;
  std::vector<std::pair<std::string, std::string>> diphones;
};
bool ReadDiphoneTable(const std::string& databasePath, DiphoneTable& table, std::string& error);
// The same from the bytes of a file (a header alone is enough).
bool ParseDiphoneTable(std::string_view bytes, DiphoneTable& table, std::string& error);

// Engine control.  Paths are texts as the configuration holds them.
bool MbrolaLoad();
void MbrolaUnload();
bool MarelaOpen(std::string_view db, std::string_view nrl, std::string_view exc,
                std::string_view dfn, std::string_view pro, std::string_view abr);
void MarelaSetProsody(double pitchFactor, double rateFactor);
bool MarelaSpeak(std::string_view text);
bool MarelaBusy();
void MarelaStop();
void MarelaClose();

// The MBROLA input lines MarelaSpeak would write for a text, without speaking.
std::vector<std::string> MarelaLines(std::string_view text);
// How many "_ 50" / "y 50" lines MarelaTimeAndPitch inserted for missing diphones since
// the last call; for measurements.
int64_t MarelaTakeInsertions();
// The sample rate of the voice MarelaOpen opened (16000 for br4), 0 before.
int32_t MarelaSampleRate();
// True between a successful MarelaOpen and MarelaClose.
bool MarelaIsOpen();

// Loaders over text already in memory (the file loaders read a file and call these);
// for tests and fuzzing.  They add to the tables as they are, as the file loaders do
// after emptying them.
void MarelaParseAbbreviations(std::string_view content);
void MarelaParseRules(std::string_view content);
void MarelaParseExceptions(std::string_view content);
bool MarelaParseProsody(std::string_view content);
void MarelaParseDiphoneList(std::string_view content);

// Puts the engine back to its start state (closed, tables empty, factors 1.0); for tests.
void MarelaReset();

}  // namespace marela
