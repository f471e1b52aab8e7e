// Sound helpers of the voice generator: rate halving, loudness, fades, 8-bit output, WAV
// files and touch tones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

using Samples = std::vector<float>;  // mono, full scale is -1 .. 1

constexpr int kOutputRate = 11025;

// Halves the sample rate (22050 Hz to 11025 Hz) through a windowed-sinc low-pass filter
// that removes what the lower rate cannot hold before every second sample is kept.
Samples HalveRate(const Samples& input);

// Root mean square of samples [begin, end).
double Rms(const Samples& samples, std::size_t begin, std::size_t end);

// Multiplies every sample by gain.
void Scale(Samples& samples, double gain);

// Raised-cosine fades over the first fadeIn and the last fadeOut samples.
void Fade(Samples& samples, std::size_t fadeIn, std::size_t fadeOut);

// Where to cut for a unit that starts at or after from (at most reach samples later):
// beside the gentlest rising zero crossing there, on the sample nearer zero; from itself
// when there is no crossing.
std::size_t RisingZeroAfter(const Samples& samples, std::size_t from, std::size_t reach);
// Where to end a unit that ends at a crossing at or before to (at most reach samples
// earlier), the same way: samples [.., result) end on the crossing's sample nearer zero,
// which may be the one at to; to itself when there is no crossing.
std::size_t RisingZeroBefore(const Samples& samples, std::size_t to, std::size_t reach);

// Largest absolute sample.
float Peak(const Samples& samples);

// Removes leading and trailing samples quieter than threshold, keeping margin samples.
void TrimSilence(Samples& samples, float threshold, std::size_t margin);

// 8-bit unsigned samples, 128 is silence; values beyond full scale are clipped.
std::vector<std::uint8_t> ToUnsigned8(const Samples& samples);

// A canonical 44-byte RIFF/WAVE header followed by the samples: mono, 8 bits, 11025 Hz.
std::vector<std::uint8_t> MakeWav(const std::vector<std::uint8_t>& data);

// A dual-tone touch tone for a dialling key (0-9, "X" for the star, "#"), of the given
// length, at the output rate.
Samples TouchTone(char key, double seconds);

// Writes bytes to a file; false when it cannot.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace voicegen
