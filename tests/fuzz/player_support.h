// What the player's fuzz targets share: the player script read from the source tree, a
// work folder with a home, a few short sounds and a play list, and one bounded session
// of the player in this process.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/wav_header.h"
#include "fuzz_support.h"
#include "host/clock/clock.h"
#include "host/media/mci.h"
#include "host/media/media_player.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/life_cycle.h"
#include "interpreter/state.h"

namespace fuzz_support {

// Commands that reach programs, the network or the desktop fail here: a session is
// the player's own logic over local files.
inline bool PlayerSafeWord(std::string_view word) {
  static constexpr std::string_view kUnsafe[] = {
      "EXECUTA", "CONECTA", "ATIVASSL", "SERVE",  "INTERNET", "HTTP",      "TRAZDAREDE", "IP",
      "DIGITA",  "ACIONA",  "CLICA",    "JANELA", "MIDI",     "TRANSFERE", "CAPTURA"};
  for (std::string_view unsafe : kUnsafe)
    if (word == unsafe) return false;
  return true;
}

// Text a session may not hand to the media library: network addresses (the fault tests
// and the player tests cover those with loopback servers) and the system's device and
// process folders, whose files never end.
inline std::string KeepLocal(std::string_view text) {
  std::string out(text);
  struct Swap {
    std::string_view from, to;
  };
  for (Swap swap : {Swap{"://", ":/"}, Swap{"/dev/", "/nao/"}, Swap{"/proc/", "/nao/"},
                    Swap{"/sys/", "/nao/"}, Swap{"/run/", "/nao/"}}) {
    for (size_t at = out.find(swap.from); at != std::string::npos;
         at = out.find(swap.from, at + swap.to.size()))
      out.replace(at, swap.from.size(), swap.to);
  }
  return out;
}

// A media player that loads at once and plays in the program's time (the fixed clock
// moves with the program's pauses): two seconds of nothing.
class StandInPlayer : public host::media::MediaPlayer {
 public:
  static std::unique_ptr<host::media::MediaPlayer> Create(const host::media::PlayerOptions&) {
    return std::make_unique<StandInPlayer>();
  }
  bool StartLoad(const std::string&) override { return true; }
  bool LoadFinished(double, host::media::LoadResult& result) override {
    result = host::media::LoadResult::Loaded;
    return true;
  }
  void Poll() override {}
  void SetPaused(bool paused) override {
    if (paused == paused_) return;
    position_ = PositionMs();
    paused_ = paused;
    since_ = host::clock::MonotonicMs();
  }
  bool Seek(int64_t ms) override {
    position_ = std::clamp<int64_t>(ms, 0, kLengthMs);
    since_ = host::clock::MonotonicMs();
    return true;
  }
  int64_t PositionMs() override {
    if (paused_) return position_;
    auto played = static_cast<int64_t>(host::clock::MonotonicMs() - since_);
    return std::min(kLengthMs, position_ + played);
  }
  int64_t LengthMs() override { return kLengthMs; }
  bool EndReached() override { return PositionMs() >= kLengthMs; }
  bool SetGains(double, double) override { return true; }
  bool SetSpeed(double) override { return true; }
  bool SetWindow(int64_t) override { return true; }

 private:
  static constexpr int64_t kLengthMs = 2000;
  bool paused_ = true;
  int64_t position_ = 0;
  uint64_t since_ = 0;
};

class PlayerSession {
 public:
  PlayerSession() {
    PrepareHeadless();
    work_ =
        std::filesystem::temp_directory_path() / ("orvalo-fuzz-player-" + std::to_string(getpid()));
    std::filesystem::create_directories(work_ / "home");
    std::filesystem::create_directories(work_ / "config");
    std::filesystem::create_directories(work_ / "media");
    for (const char* name : {"um.wav", "dois.wav", "media/tres.wav", "media/quatro.wav"})
      WriteSound(work_ / name);
    Write("lista.m3u", "#EXTM3U\r\num.wav\r\ndois.wav\r\nmedia/tres.wav\r\n");
    setenv("ORVALO_HOME", (work_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    std::ifstream in(ORVALO_PLAYER_SCRIPT, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    lines_ = interpreter::SplitScriptLines(bytes.str());
    if (lines_.empty()) {
      std::fprintf(stderr, "cannot read the player script %s\n", ORVALO_PLAYER_SCRIPT);
      std::abort();
    }
  }
  ~PlayerSession() {
    std::error_code error;
    std::filesystem::remove_all(work_, error);
  }

  const std::filesystem::path& work() const { return work_; }

  void Write(const std::string& relative, std::string_view content) const {
    std::ofstream out(work_ / relative, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  // Runs the player with these parameters (relative to the work folder) and keys until
  // the keys run out, the player ends, or the step budget is spent.
  void Run(const std::vector<std::string>& params, const std::string& keys) const {
    // The player changes folders; libFuzzer's folders are relative to the one it began in.
    std::filesystem::path before = std::filesystem::current_path();
    if (chdir(work_.c_str()) != 0) std::abort();
    setenv("ORVALO_KEYS", keys.c_str(), 1);
    interpreter::ResetModules();
    interpreter::State().commandFilter = PlayerSafeWord;
    // libmpv would spend most of a session starting itself: the media library has its
    // own target (mci_command).
    host::media::MciReplacePlayerFactory(StandInPlayer::Create);
    // With no key left, the player goes on playing (its loop polls the keyboard and
    // pauses 10 ms): a session ends after 30,000 lines, enough to play a folder through.
    interpreter::State().stepBudget = 30000;
    screen::ScreenRun([&] {
      interpreter::ScriptSetParams(params);
      interpreter::ScriptSetup("tocalume");
      QuietSpeech();
      int32_t number = 0;
      for (const std::string& line : lines_) interpreter::ScriptAddLine(line, ++number);
      interpreter::ScriptRun();
    });
    interpreter::State().stepBudget = -1;
    host::media::MciReset();
    if (chdir(before.c_str()) != 0) std::abort();
  }

 private:
  // A tenth of a second of a quiet tone, 8-bit mono at 11025 Hz.
  static void WriteSound(const std::filesystem::path& path) {
    std::vector<uint8_t> samples(1103);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 12) % 2 ? 140 : 116;
    std::vector<uint8_t> bytes =
        base::WavMakeHeader(static_cast<uint32_t>(samples.size()), 11025, 1, 8);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path work_;
  std::vector<std::string> lines_;
};

}  // namespace fuzz_support
