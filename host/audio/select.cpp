// Choosing the wave output from ORVALO_AUDIO.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio/wave_out.h"
#include "host/clock/clock.h"

namespace host::audio {
namespace {

// Every user of wave output chooses its own device; the fallback is said only once.
struct SelectState {
  std::string lastWarning;
};

SelectState selectState;

void Warn(const std::string& message) {
  if (message == selectState.lastWarning) return;
  selectState.lastWarning = message;
  std::fputs(message.c_str(), stderr);
}

// The null device that stands in for SDL when the sound server could not be reached.
// At most once a second, an open or a write tries SDL again and moves the open
// device there, so that sound comes back once a sound server that was away (not yet
// started, restarting) is there.  A program keeps its device open between sounds, so
// waiting for the next open would not be enough.
class RetrySdlWaveOut final : public WaveOut {
 public:
  RetrySdlWaveOut() : out_(CreateNullWaveOut()) {}

  const char* Name() const override { return out_->Name(); }
  std::vector<std::string> Devices() override { return out_->Devices(); }
  bool Open(int device, const PcmFormat& format) override {
    open_ = false;
    TrySdl();
    open_ = out_->Open(device, format);
    device_ = device;
    format_ = format;
    return open_;
  }
  WaveError OpenError() const override { return out_->OpenError(); }
  void Close() override {
    open_ = false;
    out_->Close();
  }
  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    if (open_) TrySdl();
    return out_->Write(data, size, tag);
  }
  void Reset() override { out_->Reset(); }
  std::vector<uint64_t> TakeCompleted() override {
    std::vector<uint64_t> done = std::move(carried_);
    carried_.clear();
    for (uint64_t tag : out_->TakeCompleted()) done.push_back(tag);
    return done;
  }
  WaveError TakeFault() override { return out_->TakeFault(); }

 private:
  void TrySdl() {
    if (reached_) return;
    uint64_t now = host::clock::MonotonicMs();
    if (triedOnce_ && now - tried_ < kRetryMs) return;
    triedOnce_ = true;
    tried_ = now;
    std::unique_ptr<WaveOut> sdl = CreateSdlWaveOut();
    if (!sdl || (open_ && !sdl->Open(device_, format_))) return;
    // What the stand-in still held completes with its next answer.
    out_->Close();
    carried_ = out_->TakeCompleted();
    out_ = std::move(sdl);
    reached_ = true;
    Warn("audio: sdl is available now\n");
  }

  static constexpr uint64_t kRetryMs = 1000;
  std::unique_ptr<WaveOut> out_;
  std::vector<uint64_t> carried_;
  bool open_ = false;
  int device_ = -1;
  PcmFormat format_;
  bool reached_ = false;
  bool triedOnce_ = false;
  uint64_t tried_ = 0;
};

}  // namespace

std::unique_ptr<WaveOut> CreateWaveOut() {
  const char* requested = std::getenv("ORVALO_AUDIO");
  std::string list = requested != nullptr && *requested != '\0' ? requested : "sdl";
  std::string failed;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    std::unique_ptr<WaveOut> out;
    if (name == "sdl")
      out = CreateSdlWaveOut();
    else if (name == "capture")
      out = CreateCaptureWaveOut();
    else if (name == "null")
      out = CreateNullWaveOut();
    if (out) {
      if (!failed.empty()) Warn("audio: " + failed + " not available, using " + out->Name() + "\n");
      return out;
    }
    failed += failed.empty() ? name : ", " + name;
  }
  Warn("audio: " + failed + " not available, using null\n");
  // SDL asked for by default or by name: its sound server may only be away for now.
  if (list == "sdl") return std::make_unique<RetrySdlWaveOut>();
  return CreateNullWaveOut();
}

}  // namespace host::audio
