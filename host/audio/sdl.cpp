// The SDL2 wave output: buffers go into SDL's audio queue (SDL_QueueAudio), so no code
// of ours runs on SDL's audio thread; completions are found during the program's pump
// by comparing what is still queued with what was written.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>

#include "base/cp1252.h"
#include "host/audio/wave_out.h"

namespace host::audio {
namespace {

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps standard error quiet while it lives: the sound libraries under SDL print pages of
// complaints when a machine has no sound card, and probing must not do that.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// SDL's audio subsystem, counted by SDL itself so that the display may hold SDL too.
class SdlAudioSubsystem {
 public:
  SdlAudioSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~SdlAudioSubsystem() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// How many times SDL's audio was started again after its sound server went away.  The
// wave outputs of the program (speech, tones, MIDI) share SDL: a restart closes every
// device and SDL hands the same numbers out again, so a device opened before it must
// never be used or closed by number afterwards.
struct SdlAudioState {
  uint64_t restarts = 0;
};

SdlAudioState sdlAudioState;

// One opened output device.
class SdlAudioDevice {
 public:
  SdlAudioDevice(const char* name, const SDL_AudioSpec& want) : restart_(sdlAudioState.restarts) {
    id_ = SDL_OpenAudioDevice(name, 0, &want, &have_, 0);
  }
  ~SdlAudioDevice() {
    if (id_ != 0 && current()) SDL_CloseAudioDevice(id_);
  }
  // False once SDL's audio has been restarted since this device was opened.
  bool current() const { return restart_ == sdlAudioState.restarts; }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  bool ok() const { return id_ != 0; }
  SDL_AudioDeviceID id() const { return id_; }
  const SDL_AudioSpec& obtained() const { return have_; }

 private:
  uint64_t restart_;
  SDL_AudioDeviceID id_ = 0;
  SDL_AudioSpec have_{};
};

// The device's own buffer, in frames: a power of two of at most 12 ms, so that the first
// sample of a queued buffer is heard within two device buffers (under 25 ms).
Uint16 DeviceFrames(uint32_t rate) {
  uint32_t limit = std::max<uint32_t>(64, rate * 12 / 1000);
  Uint16 frames = 64;
  while (frames * 2u <= limit && frames < 8192) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// A queue that stops draining for this long means a device that no longer plays.
constexpr uint64_t kStallMs = 2000;
// A sound server that went away is looked for again at most this often.
constexpr uint64_t kReconnectMs = 1000;
// An open device with nothing to play for this long is closed underneath: SDL's audio
// thread keeps feeding the sound server silence (paused or not) and wakes every device
// buffer for it.  Its next buffer opens it again, which takes a few milliseconds; a burst
// of typing or a script's pauses between messages keep it open.
constexpr uint64_t kIdleCloseMs = 5000;

class SdlWaveOut;
// The SDL wave outputs of the program, for the idle close (one thread uses them all).
// Made at first use, so that nothing runs before main, and never destroyed: an output
// held by another module's state may be destroyed after main returns.
std::vector<SdlWaveOut*>& SdlWaveOuts() {
  static auto* outs = new std::vector<SdlWaveOut*>;
  return *outs;
}

class SdlWaveOut final : public WaveOut {
 public:
  SdlWaveOut() { SdlWaveOuts().push_back(this); }
  ~SdlWaveOut() override { std::erase(SdlWaveOuts(), this); }
  SdlWaveOut(const SdlWaveOut&) = delete;
  SdlWaveOut& operator=(const SdlWaveOut&) = delete;
  bool Started() const { return subsystem_.ok(); }

  const char* Name() const override { return "sdl"; }

  std::vector<std::string> Devices() override {
    std::vector<std::string> names;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      names.push_back(base::Utf8ToCp1252(name != nullptr ? name : ""));
    }
    return names;
  }

  bool Open(int device, const PcmFormat& format) override {
    Close();
    openError_ = WaveError::None;
    if ((format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.channels == 0 ||
        format.channels > 8 || format.sampleRate == 0 || format.sampleRate > 0x7FFFFFFF) {
      openError_ = WaveError::BadFormat;
      return false;
    }
    const char* name = nullptr;
    if (device >= 0) {
      if (device >= SDL_GetNumAudioDevices(0)) {
        openError_ = WaveError::BadDeviceId;
        return false;
      }
      name = SDL_GetAudioDeviceName(device, 0);
    }
    want_ = SDL_AudioSpec{};
    want_.freq = static_cast<int>(format.sampleRate);
    want_.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want_.channels = static_cast<Uint8>(format.channels);
    want_.samples = DeviceFrames(format.sampleRate);
    deviceIndex_ = device;
    if (!OpenDevice(name)) {
      openError_ = WaveError::Error;
      return false;
    }
    return true;
  }
  WaveError OpenError() const override { return openError_; }

  void Close() override {
    idleClosed_ = false;
    if (!device_) return;
    device_.reset();
    CompleteAll();
  }

  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    if (device_ && !device_->current()) Vanished();
    if (idleClosed_ && size <= 0x7FFFFFFF) Reopen();
    if (!device_ || size > 0x7FFFFFFF) return false;
    if (SDL_GetAudioDeviceStatus(device_->id()) == SDL_AUDIO_STOPPED) return false;
    if (SDL_QueueAudio(device_->id(), data, static_cast<Uint32>(size)) != 0) return false;
    // The stall clock counts from the last buffer written.
    lastMoveMs_ = lastSoundMs_ = NowMs();
    written_ += size;
    pending_.push_back({tag, written_, 0});
    return true;
  }

  void Reset() override {
    if (device_ && !device_->current()) Vanished();
    if (!device_) return;
    SDL_ClearQueuedAudio(device_->id());
    written_ = lastConsumed_ = 0;
    CompleteAll();
  }

  std::vector<uint64_t> TakeCompleted() override {
    if (device_) Poll();
    std::vector<uint64_t> out(done_.begin(), done_.end());
    done_.clear();
    return out;
  }

  WaveError TakeFault() override { return std::exchange(fault_, WaveError::None); }

  // Milliseconds until this device's idle close is due (0: now), or -1 when it has no
  // device open.  A device still playing is looked at again after a whole idle period.
  int64_t IdleCloseDueMs() {
    if (!device_ || !device_->current()) return -1;
    if (!pending_.empty() || SDL_GetQueuedAudioSize(device_->id()) > 0)
      return static_cast<int64_t>(kIdleCloseMs);
    uint64_t idle = NowMs() - lastSoundMs_;
    return idle >= kIdleCloseMs ? 0 : static_cast<int64_t>(kIdleCloseMs - idle);
  }

  // Closes the device underneath once it has had nothing to play for the idle period;
  // the program still sees it open, and its next buffer opens it again.
  void CloseIfIdle() {
    if (!device_) return;
    Poll();
    if (!device_ || IdleCloseDueMs() != 0) return;
    device_.reset();
    idleClosed_ = true;
  }

 private:
  // Opens the SDL device for want_ (by name, or the default device for null), starting
  // SDL's audio again once when its sound server went away.
  bool OpenDevice(const char* name) {
    // No allowed changes: SDL converts our format to the hardware's, so the queue holds
    // exactly the bytes we wrote and its size measures our progress.
    auto opened = std::make_unique<SdlAudioDevice>(name, want_);
    if (!opened->ok() && Reconnect(lastReconnectMs_)) {
      if (deviceIndex_ >= 0) name = SDL_GetAudioDeviceName(deviceIndex_, 0);
      if (deviceIndex_ < 0 || name != nullptr)
        opened = std::make_unique<SdlAudioDevice>(name, want_);
    }
    if (!opened->ok()) return false;
    const SDL_AudioSpec& have = opened->obtained();
    latencyMs_ = have.freq > 0 ? 2u * have.samples * 1000u / static_cast<uint32_t>(have.freq) : 0;
    device_ = std::move(opened);
    idleClosed_ = false;
    written_ = 0;
    lastConsumed_ = 0;
    lastMoveMs_ = lastSoundMs_ = NowMs();
    SDL_PauseAudioDevice(device_->id(), 0);
    return true;
  }

  // Opens again a device closed for being idle; one that cannot open has vanished.
  void Reopen() {
    idleClosed_ = false;
    const char* name = nullptr;
    if (deviceIndex_ >= 0) {
      name = deviceIndex_ < SDL_GetNumAudioDevices(0) ? SDL_GetAudioDeviceName(deviceIndex_, 0)
                                                      : nullptr;
      if (name == nullptr) return Vanished();
    }
    if (!OpenDevice(name)) Vanished();
  }

  struct Pending {
    uint64_t tag;
    uint64_t endByte;    // written_ once this buffer was queued
    uint64_t drainedMs;  // when SDL took its last byte from the queue; 0 before
  };

  void CompleteAll() {
    for (const Pending& p : pending_) done_.push_back(p.tag);
    pending_.clear();
  }

  void Poll() {
    if (!device_->current()) return Vanished();
    uint64_t now = NowMs();
    SDL_AudioDeviceID id = device_->id();
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) return Vanished();
    uint32_t queued = SDL_GetQueuedAudioSize(id);
    uint64_t consumed = written_ > queued ? written_ - queued : 0;
    if (queued > 0 || !pending_.empty()) lastSoundMs_ = now;
    if (consumed != lastConsumed_ || queued == 0) {
      lastConsumed_ = consumed;
      lastMoveMs_ = now;
    } else if (now - lastMoveMs_ > kStallMs) {
      return Vanished();
    }
    // A buffer has been heard once its last byte has left the queue and the device's own
    // buffers have had time to play it.
    while (!pending_.empty()) {
      Pending& front = pending_.front();
      if (front.endByte > consumed) break;
      if (front.drainedMs == 0) front.drainedMs = now;
      if (now - front.drainedMs < latencyMs_) break;
      done_.push_back(front.tag);
      pending_.pop_front();
    }
    if (pending_.empty() && queued == 0) written_ = lastConsumed_ = 0;
    // Later buffers that have drained start their wait now too.
    for (Pending& p : pending_)
      if (p.endByte <= consumed && p.drainedMs == 0) p.drainedMs = now;
  }

  // SDL meets the sound server when its audio starts: once that server has gone away
  // (stopped, killed, restarted) every open fails until SDL starts its audio again.
  // Other SDL devices of this program are closed by the restart; they failed with the
  // server and open again on their next sound.
  // At most once a second, as a server that is away makes every sound try.
  static bool Reconnect(uint64_t& lastMs) {
    uint64_t now = NowMs();
    if (lastMs != 0 && now - lastMs < kReconnectMs) return false;
    lastMs = now;
    QuietStderr quiet;
    SDL_AudioQuit();
    ++sdlAudioState.restarts;
    return SDL_AudioInit(nullptr) == 0;
  }

  void Vanished() {
    device_.reset();
    CompleteAll();
    fault_ = WaveError::NoDriver;
  }

  SdlAudioSubsystem subsystem_;
  std::unique_ptr<SdlAudioDevice> device_;
  WaveError openError_ = WaveError::None;
  WaveError fault_ = WaveError::None;
  uint64_t written_ = 0;
  uint64_t lastConsumed_ = 0;
  uint64_t lastMoveMs_ = 0;
  // When the device last had sound queued or waiting to be heard.
  uint64_t lastSoundMs_ = 0;
  SDL_AudioSpec want_{};
  int deviceIndex_ = -1;
  // The program's device is open but SDL's is closed until the next buffer.
  bool idleClosed_ = false;
  uint32_t latencyMs_ = 0;
  uint64_t lastReconnectMs_ = 0;
  std::deque<Pending> pending_;
  std::deque<uint64_t> done_;
};

}  // namespace

int IdleCloseDueMs() {
  int64_t due = -1;
  for (SdlWaveOut* out : SdlWaveOuts()) {
    int64_t mine = out->IdleCloseDueMs();
    if (mine >= 0 && (due < 0 || mine < due)) due = mine;
  }
  return static_cast<int>(due);
}

void CloseIdleDevices() {
  for (SdlWaveOut* out : SdlWaveOuts()) out->CloseIfIdle();
}

std::unique_ptr<WaveOut> CreateSdlWaveOut() {
  QuietStderr quiet;
  auto out = std::make_unique<SdlWaveOut>();
  if (!out->Started()) return nullptr;
  // A machine whose default device cannot open has no sound for us: say so now, so that
  // the program falls back to the null device instead of failing every sound.
  if (!out->Open(-1, PcmFormat{})) return nullptr;
  out->Close();
  out->TakeCompleted();
  return out;
}

}  // namespace host::audio
