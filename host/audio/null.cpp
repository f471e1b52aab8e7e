// The null and capture wave outputs: ideal devices that finish every buffer at the next
// pump (or in paced time), with switches for misbehaviour; capture also records.
#include <samplerate.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"

namespace host::audio {
namespace {

struct SrcStateDeleter {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};

// Mono sound at any rate into one output rate, through libsamplerate's sinc converter
// (images of the input band stay more than 90 dB down).  The converter's filter history
// runs on from one buffer to the next; a buffer at another rate first drains it.
class Resampler {
 public:
  explicit Resampler(uint32_t outputRate) : outputRate_(outputRate) {}

  std::vector<float> Convert(uint32_t inputRate, const std::vector<float>& input) {
    std::vector<float> output;
    if (inputRate != inputRate_) {
      if (state_) output = Run(state_.get(), nullptr, 0, EndOfInput::Yes);
      state_.reset();
      inputRate_ = inputRate;
      if (inputRate != outputRate_) {
        int error = 0;
        state_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
      }
    }
    if (inputRate == outputRate_) {
      output.insert(output.end(), input.begin(), input.end());
      return output;
    }
    if (!state_) return output;
    std::vector<float> converted = Run(state_.get(), input.data(), input.size(), EndOfInput::No);
    output.insert(output.end(), converted.begin(), converted.end());
    return output;
  }

  // What the converter still holds, as it would come out if the sound ended now; the
  // converter itself goes on unchanged.
  std::vector<float> Tail() {
    if (!state_) return {};
    int error = 0;
    std::unique_ptr<SRC_STATE, SrcStateDeleter> copy(src_clone(state_.get(), &error));
    if (!copy) return {};
    return Run(copy.get(), nullptr, 0, EndOfInput::Yes);
  }

 private:
  enum class EndOfInput : uint8_t { No, Yes };

  std::vector<float> Run(SRC_STATE* state, const float* input, size_t frames, EndOfInput end) {
    double ratio = static_cast<double>(outputRate_) / inputRate_;
    std::vector<float> output(static_cast<size_t>(frames * ratio) + 4096);
    // The library wants an input pointer even when there is no input.
    static constexpr float kNothing = 0;
    SRC_DATA data{};
    data.data_in = input != nullptr ? input : &kNothing;
    data.input_frames = static_cast<long>(frames);
    data.src_ratio = ratio;
    data.end_of_input = end == EndOfInput::Yes ? 1 : 0;
    size_t produced = 0;
    while (true) {
      data.data_out = output.data() + produced;
      data.output_frames = static_cast<long>(output.size() - produced);
      if (src_process(state, &data) != 0) break;
      produced += static_cast<size_t>(data.output_frames_gen);
      data.data_in += data.input_frames_used;
      data.input_frames -= data.input_frames_used;
      if (data.output_frames_gen == 0 && data.input_frames == 0) break;
      if (produced + 1024 > output.size()) output.resize(output.size() * 2);
    }
    output.resize(produced);
    return output;
  }

  uint32_t outputRate_;
  uint32_t inputRate_ = 0;
  std::unique_ptr<SRC_STATE, SrcStateDeleter> state_;
};

// ORVALO_AUDIO_CAPTURE: everything played, converted to one format so that a person can
// listen to a whole run.  The header is rewritten after every buffer, so the file is a
// valid WAV file whenever the program stops.
class CaptureFile {
 public:
  static constexpr uint32_t kRate = 22050;

  explicit CaptureFile(const char* path)
      : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
    if (out_) WriteHeader(0);
  }
  bool ok() const { return static_cast<bool>(out_); }

  void Append(const PcmFormat& format, const uint8_t* data, size_t size) {
    uint32_t frame = FrameBytes(format);
    if (!out_ || frame == 0 || format.sampleRate == 0) return;
    size_t frames = size / frame;
    if (frames == 0) return;
    // Mixed down to mono, then resampled with a band-limited (sinc) converter whose
    // filter history runs on from one buffer to the next.
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i)
      mono[i] = static_cast<float>(Mono(format, data + i * frame) / 32768.0);
    std::vector<float> converted = resampler_.Convert(format.sampleRate, mono);
    // What the converter still holds is written too, so the file is whole whenever the
    // program stops; the next buffer writes over it.
    std::vector<float> tail = resampler_.Tail();
    std::vector<uint8_t> bytes = Samples(converted);
    std::vector<uint8_t> tailBytes = Samples(tail);
    out_.seekp(44 + static_cast<std::streamoff>(dataBytes_));
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    out_.write(reinterpret_cast<const char*>(tailBytes.data()),
               static_cast<std::streamsize>(tailBytes.size()));
    dataBytes_ += static_cast<uint32_t>(bytes.size());
    uint32_t total = dataBytes_ + static_cast<uint32_t>(tailBytes.size());
    WriteHeader(total);
    out_.flush();
    // A shorter tail than the last one leaves bytes beyond the data: cut them off.
    if (total < written_) {
      int ignored = ::truncate(path_.c_str(), 44 + static_cast<off_t>(total));
      (void)ignored;
    }
    written_ = total;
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

  static std::vector<uint8_t> Samples(const std::vector<float>& values) {
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * 2);
    for (float value : values) {
      auto sample =
          static_cast<int16_t>(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
      bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
      bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
    return bytes;
  }

  void WriteHeader(uint32_t dataBytes) {
    std::vector<uint8_t> header = base::WavMakeHeader(dataBytes, kRate, 1, 16, 2);
    out_.seekp(0);
    out_.write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
  }

  std::string path_;
  std::ofstream out_;
  uint32_t dataBytes_ = 0;  // converted sound, not counting the provisional tail
  uint32_t written_ = 0;    // data bytes in the file, the tail included
  Resampler resampler_{kRate};
};

struct CaptureState {
  // Buffers are kept in memory only once a test has asked for them (ClearCaptured): a
  // long run of the program in capture mode must not grow with everything it played.
  bool keepBuffers = false;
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
      if (captureState.keepBuffers)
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
  captureState.keepBuffers = true;
}

}  // namespace host::audio
