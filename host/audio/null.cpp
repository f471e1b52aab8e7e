// The null and capture wave outputs: ideal devices that finish every buffer at once.
#include <deque>

#include "host/audio/wave_out.h"

namespace host::audio {
namespace {

struct CaptureState {
  std::vector<CapturedBuffer> buffers;
};

CaptureState captureState;

class ImmediateWaveOut final : public WaveOut {
 public:
  explicit ImmediateWaveOut(bool capture) : capture_(capture) {}
  const char* Name() const override { return capture_ ? "capture" : "null"; }
  std::vector<std::string> Devices() override { return {Name()}; }
  bool Open(int, const PcmFormat& format) override {
    format_ = format;
    open_ = true;
    return true;
  }
  void Close() override { open_ = false; }
  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    if (!open_) return false;
    if (capture_) captureState.buffers.push_back({format_, std::vector<uint8_t>(data, data + size)});
    done_.push_back(tag);
    return true;
  }
  void Reset() override {}
  std::vector<uint64_t> TakeCompleted() override {
    std::vector<uint64_t> out(done_.begin(), done_.end());
    done_.clear();
    return out;
  }

 private:
  bool capture_;
  bool open_ = false;
  PcmFormat format_;
  std::deque<uint64_t> done_;
};

}  // namespace

std::unique_ptr<WaveOut> CreateNullWaveOut() { return std::make_unique<ImmediateWaveOut>(false); }
std::unique_ptr<WaveOut> CreateCaptureWaveOut() {
  return std::make_unique<ImmediateWaveOut>(true);
}

const std::vector<CapturedBuffer>& Captured() { return captureState.buffers; }
void ClearCaptured() { captureState.buffers.clear(); }

}  // namespace host::audio
