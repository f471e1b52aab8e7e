// The WAV player: files, in-memory images and raw PCM through the wave output, stopped
// at once by a waiting key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"

namespace speech {

// Plays a RIFF/WAVE file to its end (or until stopped): 0 when played, -1 when the file
// cannot be opened or is not a usable WAVE file, else the device-open error code.
int32_t WavPlayFile(std::string_view path);
// Plays an in-memory RIFF/WAVE image; returns once its last piece is queued.
void WavPlayImage(const uint8_t* image, size_t size);
// Streams PCM data: 0, or the device-open error code.
int32_t WavPlayPcm(const uint8_t* data, size_t length, int32_t rate, int32_t channels,
                   int32_t bits);
// Dispatches messages; a waiting key stops playback; true while buffers are queued.
bool WavBusy();
// Bytes the ring takes now without waiting (whole buffers), and whether any buffer still
// holds sound; neither dispatches messages.
size_t WavRoom();
bool WavHoldsSound();
// The size of one ring buffer: streams hand over whole buffers to avoid padding.
constexpr size_t kWavBufferBytes = 8192;
void WavStop();
int32_t WavOpenDevice(int32_t rate, int32_t bits, int32_t channels);
std::vector<std::string> WavListDevices();
bool WavFindDevice(std::string_view name, int32_t& index);
int32_t WavDeviceIndex();
// The two fast-speech settings of the current speed.
void WavSetFastSpeech(bool rateFactor, bool cutting);
bool WavRateFactor();
bool WavCutting();

// The header of in-memory images lives in base/ so engines can write it too.
using base::WavMakeHeader;
// Plays an image and waits until it has finished (or a key stopped it).
void WavPlayImageWait(const uint8_t* image, size_t size);

// The fast-speech cutting step on one piece of mono samples: 16-bit samples become
// 8-bit, and of every two pitch periods after the first peak one is dropped.
std::vector<uint8_t> WavCutPiece(const uint8_t* piece, size_t length, int32_t bits, int32_t rate);

// Plays through the given wave output from now on (benchmarks wrap a backend to time
// it); the current device is closed first.
void WavUseWaveOut(std::unique_ptr<host::audio::WaveOut> out);

// Closes the device and puts the player back to its start state; for tests.
void WavReset();

}  // namespace speech
