// A wave output for the benchmarks: passes everything to another device and notes when
// the first sample arrives, when the first audible sample sounds, and how much sound came.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/wave_out.h"

namespace bench {

class TimingWaveOut final : public host::audio::WaveOut {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimingWaveOut(std::unique_ptr<host::audio::WaveOut> inner) : inner_(std::move(inner)) {}
  const char* Name() const override { return inner_->Name(); }
  std::vector<std::string> Devices() override { return inner_->Devices(); }
  bool Open(int device, const host::audio::PcmFormat& format) override {
    format_ = format;
    return inner_->Open(device, format);
  }
  host::audio::WaveError OpenError() const override { return inner_->OpenError(); }
  void Close() override { inner_->Close(); }
  bool Write(const uint8_t* data, size_t size, uint64_t tag) override {
    Clock::time_point now = Clock::now();
    if (!first) first = now;
    // The device plays what it is given in order: a buffer starts sounding when it arrives
    // or when the sound queued before it ends, whichever is later.
    Clock::time_point start = queuedEnd_ && *queuedEnd_ > now ? *queuedEnd_ : now;
    const size_t frame = host::audio::FrameBytes(format_);
    auto at = [&](size_t byte) {
      return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                         static_cast<double>(byte / frame) / format_.sampleRate));
    };
    if (!audible && format_.bitsPerSample == 16) {
      for (size_t i = 0; i + 1 < size; i += 2) {
        int16_t sample = static_cast<int16_t>(data[i] | data[i + 1] << 8);
        if (sample > kAudible || sample < -kAudible) {
          audible = at(i);
          break;
        }
      }
    }
    queuedEnd_ = at(size);
    bytes += size;
    return inner_->Write(data, size, tag);
  }
  void Reset() override {
    queuedEnd_.reset();
    inner_->Reset();
  }
  std::vector<uint64_t> TakeCompleted() override { return inner_->TakeCompleted(); }

  // Seconds of sound written so far.
  double Seconds() const {
    return static_cast<double>(bytes) / (format_.sampleRate * host::audio::FrameBytes(format_));
  }

  // When the first buffer arrived, and when its first sample above -40 dBFS sounds.
  std::optional<Clock::time_point> first, audible;
  size_t bytes = 0;
  // Forgets the sound queued so far, for a new measurement after the device went quiet.
  void Restart() {
    first.reset();
    audible.reset();
    queuedEnd_.reset();
  }

 private:
  std::unique_ptr<host::audio::WaveOut> inner_;
  static constexpr int kAudible = 328;  // -40 dBFS of 16-bit full scale
  host::audio::PcmFormat format_{};
  std::optional<Clock::time_point> queuedEnd_;
};

}  // namespace bench
