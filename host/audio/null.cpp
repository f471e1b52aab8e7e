// The null and capture wave outputs: ideal devices that finish every buffer at the next
// pump (or in paced time), with switches for misbehaviour; capture also records.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <utility>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"

namespace host::audio {
namespace {

// ORVALO_AUDIO_CAPTURE: everything played, converted to one format so that a person can
// listen to a whole run.  The header is rewritten after every buffer, so the file is a
// valid WAV file whenever the program stops.
class CaptureFile {
 public:
  static constexpr uint32_t kRate = 22050;

  explicit CaptureFile(const char* path) : out_(path, std::ios::binary | std::ios::trunc) {
    if (out_) WriteHeader();
  }
  bool ok() const { return static_cast<bool>(out_); }

  void Append(const PcmFormat& format, const uint8_t* data, size_t size) {
    uint32_t frame = FrameBytes(format);
    if (!out_ || frame == 0 || format.sampleRate == 0) return;
    size_t frames = size / frame;
    if (frames == 0) return;
    // Linear interpolation between the frames of this buffer, mixed down to mono.
    double step = static_cast<double>(format.sampleRate) / kRate;
    size_t outFrames = static_cast<size_t>(frames / step);
    std::vector<uint8_t> bytes;
    bytes.reserve(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
      double position = i * step;
      size_t at = static_cast<size_t>(position);
      size_t next = std::min(at + 1, frames - 1);
      double fraction = position - at;
      double value = Mono(format, data + at * frame) * (1 - fraction) +
                     Mono(format, data + next * frame) * fraction;
      auto sample = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
      bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
      bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
    out_.seekp(0, std::ios::end);
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    dataBytes_ += static_cast<uint32_t>(bytes.size());
    WriteHeader();
    out_.flush();
  }

 private:
  static double Mono(const PcmFormat& format, const uint8_t* frame) {
    double sum = 0;
    for (int c = 0; c < format.channels; ++c) {
      if (format.bitsPerSample == 8) {
        sum += (frame[c] - 128) * 256.0;
      } else {
        const uint8_t* p = frame + 2 * c;
        sum += static_cast<int16_t>(p[0] | p[1] << 8);
      }
    }
    return sum / format.channels;
  }

  void WriteHeader() {
    std::vector<uint8_t> header = base::WavMakeHeader(dataBytes_, kRate, 1, 16, 2);
    out_.seekp(0);
    out_.write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
  }

  std::ofstream out_;
  uint32_t dataBytes_ = 0;
};

struct CaptureState {
  std::vector<CapturedBuffer> buffers;
  int resets = 0;
  DeviceSwitches switches;
  bool fileChecked = false;
  std::unique_ptr<CaptureFile> file;
};

CaptureState captureState;

CaptureFile* File() {
  if (!captureState.fileChecked) {
    captureState.fileChecked = true;
    const char* path = std::getenv("ORVALO_AUDIO_CAPTURE");
    if (path != nullptr && *path != '\0') {
      captureState.file = std::make_unique<CaptureFile>(path);
      if (!captureState.file->ok()) captureState.file.reset();
    }
  }
  return captureState.file.get();
}

class ImmediateWaveOut final : public WaveOut {
 public:
  explicit ImmediateWaveOut(bool capture) : capture_(capture) {}
  const char* Name() const override { return capture_ ? "capture" : "null"; }
  std::vector<std::string> Devices() override { return {Name()}; }

  bool Open(int device, const PcmFormat& format) override {
    Close();
    openError_ = captureState.switches.failOpen;
    if (openError_ == WaveError::None && device >= 1) openError_ = WaveError::BadDeviceId;
    if (openError_ == WaveError::None && FrameBytes(format) == 0) openError_ = WaveError::BadFormat;
    if (openError_ != WaveError::None) return false;
    format_ = format;
    open_ = true;
    return true;
  }
  WaveError OpenError() const override { return openError_; }

  void Close() override {
    if (!open_) return;
    for (const Pending& p : pending_) done_.push_back(p.tag);
    pending_.clear();
    open_ = false;
  }

  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    if (!open_) return false;
    const DeviceSwitches& switches = captureState.switches;
    if (switches.vanishAfterWrites >= 0 && writes_ >= switches.vanishAfterWrites) {
      // The device is gone: what it held is lost and it says so once.
      Close();
      fault_ = WaveError::NoDriver;
      return false;
    }
    ++writes_;
    if (capture_) {
      captureState.buffers.push_back({format_, std::vector<uint8_t>(data, data + size)});
      if (CaptureFile* file = File()) file->Append(format_, data, size);
    }
    uint64_t now = host::clock::MonotonicMs();
    uint64_t start = std::max(now, lastEndMs_);
    uint64_t bytesPerSecond = static_cast<uint64_t>(format_.sampleRate) * FrameBytes(format_);
    lastEndMs_ = start + (bytesPerSecond == 0 ? 0 : size * 1000 / bytesPerSecond);
    pending_.push_back({tag, lastEndMs_});
    return true;
  }

  void Reset() override {
    if (capture_) ++captureState.resets;
    for (const Pending& p : pending_) done_.push_back(p.tag);
    pending_.clear();
    lastEndMs_ = 0;
  }

  std::vector<uint64_t> TakeCompleted() override {
    bool paced = captureState.switches.paced;
    uint64_t now = paced ? host::clock::MonotonicMs() : 0;
    while (!pending_.empty() && (!paced || pending_.front().endMs <= now)) {
      done_.push_back(pending_.front().tag);
      pending_.pop_front();
    }
    std::vector<uint64_t> out(done_.begin(), done_.end());
    done_.clear();
    return out;
  }

  WaveError TakeFault() override { return std::exchange(fault_, WaveError::None); }

 private:
  struct Pending {
    uint64_t tag;
    uint64_t endMs;
  };

  bool capture_;
  bool open_ = false;
  int writes_ = 0;
  PcmFormat format_;
  WaveError openError_ = WaveError::None;
  WaveError fault_ = WaveError::None;
  uint64_t lastEndMs_ = 0;
  std::deque<Pending> pending_;
  std::deque<uint64_t> done_;
};

}  // namespace

std::unique_ptr<WaveOut> CreateNullWaveOut() {
  return std::make_unique<ImmediateWaveOut>(false);
}
std::unique_ptr<WaveOut> CreateCaptureWaveOut() {
  return std::make_unique<ImmediateWaveOut>(true);
}

void SetDeviceSwitches(const DeviceSwitches& switches) {
  captureState.switches = switches;
}

const std::vector<CapturedBuffer>& Captured() {
  return captureState.buffers;
}
int CapturedResets() {
  return captureState.resets;
}
void ClearCaptured() {
  captureState = CaptureState{};
}

}  // namespace host::audio
