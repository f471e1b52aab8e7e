// Choosing the wave output from ORVALO_AUDIO.
#include <string>

#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "host/system/backend_choice.h"

namespace host::audio {
namespace {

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
    ReportFallbackOnce("audio: sdl is available now\n");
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
  std::string list = host::system::RequestedBackends("ORVALO_AUDIO");
  if (list.empty()) list = "sdl";
  auto choice = host::system::ChooseBackend<WaveOut>(
      list, [](std::string_view name) -> std::unique_ptr<WaveOut> {
        if (name == "sdl") return CreateSdlWaveOut();
        if (name == "capture") return CreateCaptureWaveOut();
        if (name == "null") return CreateNullWaveOut();
        return nullptr;
      });
  if (choice.backend) {
    if (!choice.failed.empty())
      ReportFallbackOnce("audio: " + choice.failed + " not available, using " +
                         choice.backend->Name() + "\n");
    return std::move(choice.backend);
  }
  ReportFallbackOnce("audio: " + choice.failed + " not available, using null\n");
  // SDL asked for by default or by name: its sound server may only be away for now.
  if (list == "sdl") return std::make_unique<RetrySdlWaveOut>();
  return CreateNullWaveOut();
}

}  // namespace host::audio
