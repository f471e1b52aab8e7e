// A wave output for the benchmarks: passes everything to another device and notes when
// the first sample and the first audible sample arrive, and how much sound came.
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
    if (!audible && format_.bitsPerSample == 16) {
      for (size_t i = 0; i + 1 < size; i += 2) {
        int16_t sample = static_cast<int16_t>(data[i] | data[i + 1] << 8);
        if (sample > 300 || sample < -300) {
          audible = now;
          break;
        }
      }
    }
    bytes += size;
    return inner_->Write(data, size, tag);
  }
  void Reset() override { inner_->Reset(); }
  std::vector<uint64_t> TakeCompleted() override { return inner_->TakeCompleted(); }

  // Seconds of sound written so far.
  double Seconds() const {
    return static_cast<double>(bytes) / (format_.sampleRate * host::audio::FrameBytes(format_));
  }

  std::optional<Clock::time_point> first, audible;
  size_t bytes = 0;

 private:
  std::unique_ptr<host::audio::WaveOut> inner_;
  host::audio::PcmFormat format_{};
};

}  // namespace bench
