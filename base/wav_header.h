// The RIFF/WAVE header of in-memory sound images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

inline constexpr size_t kWavHeaderSize = 44;

// The canonical 44-byte RIFF/WAVE PCM header for dataBytes of samples. The engines'
// images always say 1 for the block align, whatever the format (players ignore it);
// files for other programs give the real one.
std::vector<uint8_t> WavMakeHeader(uint32_t dataBytes, uint32_t rate, uint16_t channels,
                                   uint16_t bits, uint16_t blockAlign = 1);

}  // namespace base
