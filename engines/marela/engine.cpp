// Marela's control: the state, opening and closing with the language files and the
// MBROLA voice, and speaking one utterance with its sound streamed to the sink.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/little_endian.h"
#include "base/wav_header.h"
#include "engines/marela/marela_state.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/mbrola/mbrola.h"
#include "host/registry/registry.h"

namespace marela {
namespace internal {

MarelaState& State() {
  static MarelaState state;
  return state;
}

void ShowMessage(std::string_view text) {
  if (State().sink.message != nullptr) State().sink.message(text);
}

std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

bool ReadWholeFile(std::string_view path, std::string& content) {
  content.clear();
  host::fs::File file;
  if (path.empty() ||
      file.Open(host::fs::ToHostPath(path), host::fs::File::Mode::Read) != host::fs::kIoOk)
    return false;
  char chunk[65536];
  for (;;) {
    size_t count = 0;
    if (file.ReadBlock(chunk, sizeof chunk, count) != host::fs::kIoOk) return false;
    if (count == 0) return true;
    content.append(chunk, count);
  }
}

bool ParseInteger(std::string_view text, int32_t& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  int64_t number = 0;
  for (; at < text.size(); ++at) {
    if (!base::IsDigit(static_cast<unsigned char>(text[at]))) return false;
    number = number * 10 + (text[at] - '0');
    if (number > INT32_MAX) return false;
  }
  value = static_cast<int32_t>(negative ? -number : number);
  return true;
}

}  // namespace internal

using namespace internal;

namespace {

constexpr size_t kHeaderSize = 44;
constexpr size_t kImageMax = 64000;     // bytes of samples in one playback image
constexpr int kReadSamples = 64000;     // samples asked of MBROLA at a time
constexpr size_t kShortestImage = 256;  // shorter sound is padded with silence
constexpr int64_t kOpeningMs = 10;      // silence before an utterance's first sound
constexpr int64_t kClosingMs = 80;      // and at most after its last

// One utterance's playback image: a header and up to kImageMax bytes of samples.
class Image {
 public:
  explicit Image(uint32_t rate) : rate_(rate), bytes_(kHeaderSize + kImageMax, 0) {}

  void Append(const uint8_t* data, size_t count) {
    while (count > 0) {
      if (length_ > 0 && length_ + count >= kImageMax) Play();
      size_t take = std::min(count, kImageMax - length_);
      std::memcpy(bytes_.data() + kHeaderSize + length_, data, take);
      length_ += take;
      data += take;
      count -= take;
    }
  }

  void Finish() {
    if (length_ == 0) return;
    if (length_ < kShortestImage) {
      std::memset(bytes_.data() + kHeaderSize + length_, 0, kShortestImage - length_);
      length_ = kShortestImage;
    }
    Play();
  }

 private:
  void Play() {
    std::vector<uint8_t> header = base::WavMakeHeader(static_cast<uint32_t>(length_), rate_, 1, 16);
    // A frame of 16-bit mono sound is two bytes.
    base::PutLe16(header.data() + 32, 2);
    std::memcpy(bytes_.data(), header.data(), kHeaderSize);
    const MarelaSink& sink = State().sink;
    if (sink.playImage != nullptr) sink.playImage(bytes_.data(), kHeaderSize + length_);
    length_ = 0;
  }

  uint32_t rate_;
  std::vector<uint8_t> bytes_;
  size_t length_ = 0;
};

// The voice database file for a name of the configuration: the registered path when the
// registry stand-in names one, else the voice as Debian installs it; a text holding a
// folder separator is a path already.
std::string DatabasePath(std::string_view db) {
  std::string registered;
  if (host::registry::ReadString(host::registry::Root::LocalMachine,
                                 "SOFTWARE\\TCTS\\Mbrola\\databases\\" + std::string(db) + "\\",
                                 registered) &&
      !registered.empty())
    return host::fs::ToHostPath(registered);
  if (db.find('/') != std::string_view::npos || db.find('\\') != std::string_view::npos)
    return host::fs::ToHostPath(db);
  std::string name = host::fs::ToHostPathAsWritten(db);
  return "/usr/share/mbrola/" + name + "/" + name;
}

bool IsPause(const std::string& line) {
  return line.size() >= 2 && line[0] == '_' && line[1] == ' ';
}

// A pause line with another duration, its pitch point kept.
void SetPauseLength(std::string& line, int64_t ms) {
  size_t end = line.find(' ', 2);
  line = "_ " + std::to_string(ms) + (end == std::string::npos ? "" : line.substr(end));
}

int64_t PauseLength(const std::string& line) {
  int32_t ms = 0;
  size_t end = line.find(' ', 2);
  ParseInteger(std::string_view(line).substr(2, end == std::string::npos ? end : end - 2), ms);
  return ms;
}

// The silence around an utterance only delays it: the pauses before its first sound
// shrink to one short pause, which the voice needs to start from silence, and the pauses
// after its last sound to one pause long enough for the last sound to fade out.
void TrimSilence(std::vector<std::string>& lines) {
  size_t firstSound = 0;
  while (firstSound < lines.size() &&
         (lines[firstSound].empty() || lines[firstSound][0] == ';' || IsPause(lines[firstSound])))
    ++firstSound;
  if (firstSound == lines.size()) return;
  bool kept = false;
  for (size_t i = 0; i < firstSound; ++i) {
    if (!IsPause(lines[i])) continue;
    if (!kept) {
      if (PauseLength(lines[i]) > kOpeningMs) SetPauseLength(lines[i], kOpeningMs);
      kept = true;
    } else {
      lines[i].clear();
    }
  }
  size_t lastSound = lines.size();
  while (lastSound-- > 0 &&
         (lines[lastSound].empty() || lines[lastSound][0] == ';' || IsPause(lines[lastSound]))) {
  }
  int64_t closing = 0;
  size_t closingLine = lines.size();
  for (size_t i = lastSound + 1; i < lines.size(); ++i) {
    if (!IsPause(lines[i])) continue;
    closing += PauseLength(lines[i]);
    if (closingLine == lines.size()) {
      closingLine = i;
    } else {
      lines[i].clear();
    }
  }
  if (closingLine < lines.size()) SetPauseLength(lines[closingLine], std::min(closing, kClosingMs));
}

bool Interrupted() {
  const MarelaSink& sink = State().sink;
  return sink.interrupted != nullptr && sink.interrupted();
}

}  // namespace

void MarelaSetSink(const MarelaSink& sink) {
  State().sink = sink;
}

bool MbrolaLoad() {
  State().libraryLoaded = host::mbrola::ProgramAvailable();
  return State().libraryLoaded;
}

void MbrolaUnload() {
  host::mbrola::close_MBR();
  State().libraryLoaded = false;
}

bool MarelaOpen(std::string_view db, std::string_view nrl, std::string_view exc,
                std::string_view dfn, std::string_view pro, std::string_view abr) {
  MarelaState& state = State();
  state.open = false;
  if (!MbrolaLoad()) return false;
  auto orDefault = [](std::string_view value, std::string_view fallback) {
    return value.empty() ? fallback : value;
  };
  db = orDefault(db, "br4");
  nrl = orDefault(nrl, "portug.nrl");
  exc = orDefault(exc, "portug.exc");
  dfn = orDefault(dfn, "portug.dfn");
  pro = orDefault(pro, "portug.pro");
  abr = orDefault(abr, "portug.abr");

  // The program cannot read a file that is not a voice without crashing, so the header
  // is checked first; it also gives the voice's sample rate.
  std::string database = DatabasePath(db);
  DiphoneTable table;
  std::string why;
  if (!ReadDiphoneTable(database, table, why) || host::mbrola::init_MBR(database) < 0) {
    MbrolaUnload();
    return false;
  }
  state.sampleRate = table.sampleRate;
  host::mbrola::setNoError_MBR(1);
  MarelaReleaseRules();
  state.diphones.clear();
  // A faulty language file leaves nothing running behind it: the front end speaks with
  // its own voice from then on.
  if (!MarelaLoadRules(nrl, exc) || !MarelaLoadAbbreviations(abr) || !MarelaLoadProsody(pro) ||
      !MarelaLoadDiphoneList(dfn)) {
    MarelaReleaseRules();
    MbrolaUnload();
    return false;
  }
  state.open = true;
  return true;
}

void MarelaSetProsody(double pitchFactor, double rateFactor) {
  State().pitchFactor = pitchFactor;
  State().rateFactor = rateFactor;
}

std::vector<std::string> MarelaLines(std::string_view text) {
  const MarelaState& state = State();
  std::string normalized = MarelaNormalize(text);
  std::vector<std::string> items = MarelaAssignPatterns(MarelaClassify(normalized), true);
  std::vector<std::string> lines =
      MarelaTimeAndPitch(MarelaTranscribe(items), state.pitchFactor, state.rateFactor);
  TrimSilence(lines);
  return lines;
}

bool MarelaSpeak(std::string_view text) {
  MarelaState& state = State();
  if (base::TrimView(text).empty()) return true;
  std::vector<std::string> lines = MarelaLines(text);

  bool rateFactor = false, cutting = false;
  if (state.sink.getFastSpeech != nullptr) state.sink.getFastSpeech(rateFactor, cutting);
  if (state.sink.setFastSpeech != nullptr) state.sink.setFastSpeech(false, false);

  bool failed = false;
  host::mbrola::reset_MBR();
  int32_t rate = state.sampleRate > 0 ? state.sampleRate : 16000;
  Image image(static_cast<uint32_t>(rate));
  std::vector<int16_t> samples(kReadSamples);
  for (size_t i = 0; i < lines.size(); ++i) {
    bool last = i + 1 == lines.size();
    if (lines[i].empty() && !last) continue;
    // A key stops the utterance: its sound would be dropped anyway.
    if (Interrupted()) break;
    if (host::mbrola::write_MBR(lines[i] + "\r\n") != 0 || host::mbrola::lastError_MBR() != 0) {
      host::mbrola::reset_MBR();
      failed = true;
    }
    if (last) host::mbrola::flush_MBR();
    for (;;) {
      int got = host::mbrola::read_MBR(samples.data(), kReadSamples);
      if (got < 0) {
        host::mbrola::reset_MBR();
        failed = true;
        break;
      }
      if (got == 0) break;
      image.Append(reinterpret_cast<const uint8_t*>(samples.data()), static_cast<size_t>(got) * 2);
    }
  }
  if (!Interrupted()) image.Finish();
  host::mbrola::reset_MBR();

  if (state.sink.setFastSpeech != nullptr) state.sink.setFastSpeech(rateFactor, cutting);
  return !failed;
}

bool MarelaBusy() {
  const MarelaSink& sink = State().sink;
  return sink.playing != nullptr && sink.playing();
}

void MarelaStop() {
  const MarelaSink& sink = State().sink;
  if (sink.stop != nullptr) sink.stop();
}

void MarelaClose() {
  MarelaState& state = State();
  MarelaReleaseRules();
  state.diphones.clear();
  state.diphones.shrink_to_fit();
  host::mbrola::close_MBR();
  MbrolaUnload();
  state.open = false;
}

int64_t MarelaTakeInsertions() {
  int64_t count = State().insertions;
  State().insertions = 0;
  return count;
}

int32_t MarelaSampleRate() {
  return State().sampleRate;
}

bool MarelaIsOpen() {
  return State().open;
}

void MarelaReset() {
  host::mbrola::close_MBR();
  State() = MarelaState{};
}

}  // namespace marela
