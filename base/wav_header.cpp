// The RIFF/WAVE header of in-memory sound images.
#include "base/wav_header.h"

#include <cstring>

#include "base/little_endian.h"

namespace base {

std::vector<uint8_t> WavMakeHeader(uint32_t dataBytes, uint32_t rate, uint16_t channels,
                                   uint16_t bits, uint16_t blockAlign) {
  std::vector<uint8_t> header(kWavHeaderSize);
  uint8_t* h = header.data();
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
  // data.
  PutLe32(h + 4, dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // A fmt chunk of 16 bytes with format 1, PCM.
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);
  PutLe16(h + 22, channels);
  PutLe32(h + 24, rate);
  // Byte rate: 11025 Hz mono 8-bit gives 11025, while blockAlign is written as passed.
  PutLe32(h + 28, rate * channels * (bits / 8u));
  PutLe16(h + 32, blockAlign);
  PutLe16(h + 34, bits);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataBytes);
  return header;
}

}  // namespace base
