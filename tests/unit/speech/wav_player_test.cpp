// The WAV player through the capture device: pieces, padding, fast speech, keys, bad
// files and devices that fail.
#include "speech/wav_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "base/little_endian.h"
#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace speech {
namespace {

using host::audio::Captured;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

std::string Le32(uint32_t v) {
  // Low byte first: 300 gives 2C 01 00 00.
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string Le16(uint16_t v) {
  // Low byte first, as the RIFF format stores every 16-bit field.
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

std::string Chunk(const std::string& id, const std::string& body) {
  // The size field counts the body without the pad byte; an odd body gets a zero pad so the next
  // chunk starts at an even offset, e.g. Chunk("LIST", "abc") is 12 bytes with size 3.
  std::string chunk = id + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2 == 1) chunk += '\0';
  return chunk;
}

std::string FormatBody(uint32_t rate, uint16_t bits, uint16_t channels, uint16_t tag = 1) {
  // Integer bytes per frame: 16-bit stereo gives 4, 24-bit mono 3; byte rate is rate times this,
  // 16000 Hz 16-bit mono giving 32000.
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  // Tag 1 is PCM; the body is 16 bytes: tag, channels, rate, byte rate, block align, bits.
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// A RIFF/WAVE file: the format chunk, any chunks given, then the data chunk.
std::string Wav(uint32_t rate, uint16_t bits, uint16_t channels, const std::string& data,
                const std::string& between = "") {
  // The RIFF size counts everything after its own 8 bytes, "WAVE" included; chunks in `between`
  // sit after "fmt " and before "data".
  std::string body =
      "WAVE" + Chunk("fmt ", FormatBody(rate, bits, channels)) + between + Chunk("data", data);
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::vector<size_t> CapturedSizes() {
  std::vector<size_t> sizes;
  // Buffers appear in the order the player wrote them to the capture device.
  for (const auto& buffer : Captured()) sizes.push_back(buffer.data.size());
  return sizes;
}

class WavPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
    // ResetAll clears capture buffers and settings left by earlier tests.
    testing_support::ResetAll();
  }
  int32_t Play(const std::string& content, const std::string& name = "som.wav") {
    // Returns WavPlayFile's code: 0 played, -1 unreadable or not a WAV, 32 an unsupported format,
    // 4 and 6 device failures, as the cases below show.
    return WavPlayFile(temp_.Write(name, content));
  }

  TempFolder temp_;
  std::unique_ptr<ScopedEnv> xdg_;
};

TEST_F(WavPlayerTest, DataIsPlayedInPiecesThatNeverLeaveAShortLastOne) {
  struct Case {
    size_t dataBytes;
    std::vector<size_t> buffers;
  };
  // Pieces are at most 8192 bytes; when the remainder after a full piece would be under 256 (8300
  // leaves 108, 8447 leaves 255) that piece shrinks to 7936 so the last gets 256 more (364, 511);
  // at 8448 the remainder is already 256; under 256 bytes pad to one 256-byte piece, and no data
  // writes no buffer.
  const Case cases[] = {
      {8300, {7936, 364}},
      {100, {256}},
      {8192, {8192}},
      {8447, {7936, 511}},
      {8448, {8192, 256}},
      {16640, {8192, 8192, 256}},
      {0, {}},
  };
  testing_support::ForEachCase(cases, &Case::dataBytes, [&](const Case& c) {
    testing_support::ResetAll();
    EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(c.dataBytes, 'x'))), 0);
    EXPECT_EQ(CapturedSizes(), c.buffers);
  });
}

TEST_F(WavPlayerTest, ShortByteMonoPieceIsPaddedWithSilence) {
  // 100 bytes of 0xC8 keep 99, the 100th becomes 128, and bytes 100 to 255 are padding of 128.
  ASSERT_EQ(Play(Wav(11025, 8, 1, std::string(100, '\xC8'))), 0);
  ASSERT_EQ(Captured().size(), 1u);
  // The last sample of the piece and the padding up to 256 bytes are silence.
  std::vector<uint8_t> expected(99, 0xC8);
  expected.resize(256, 128);
  EXPECT_EQ(Captured()[0].data, expected);
}

TEST_F(WavPlayerTest, PiecesJoinOnASilentByte) {
  std::string data(8300, '\xF0');
  ASSERT_EQ(Play(Wav(11025, 8, 1, data)), 0);
  ASSERT_EQ(CapturedSizes(), (std::vector<size_t>{7936, 364}));
  // In 8-bit mono, each piece short of 8192 ends on a silent byte: 7935 of the first and 363 of
  // the second become 128.
  EXPECT_EQ(Captured()[0].data[7935], 128);
  EXPECT_EQ(Captured()[0].data[7934], 0xF0);
  EXPECT_EQ(Captured()[1].data[363], 128);
  // A full piece and the data of other formats are left as they are.
  testing_support::ResetAll();
  ASSERT_EQ(Play(Wav(11025, 8, 1, std::string(8192, '\xF0'))), 0);
  EXPECT_EQ(Captured()[0].data[8191], 0xF0);
  testing_support::ResetAll();
  ASSERT_EQ(Play(Wav(16000, 16, 1, std::string(100, '\x11'))), 0);
  ASSERT_EQ(CapturedSizes(), (std::vector<size_t>{256}));
  EXPECT_EQ(Captured()[0].data[99], 0x11);
  // For 16-bit data the 100 bytes stay as written and the padding is 0, silence for signed
  // samples.
  EXPECT_EQ(Captured()[0].data[100], 0);
}

TEST_F(WavPlayerTest, EachPieceKeepsItsFormatAndAChangeReopensTheDevice) {
  ASSERT_EQ(Play(Wav(11025, 8, 1, std::string(300, 'a'))), 0);
  ASSERT_EQ(Play(Wav(16000, 16, 2, std::string(400, 'b'))), 0);
  ASSERT_EQ(Play(Wav(22050, 16, 1, std::string(301, 'c'))), 0);
  // Each buffer carries the format of the file it came from.
  ASSERT_EQ(Captured().size(), 3u);
  EXPECT_EQ(Captured()[0].format, (host::audio::PcmFormat{11025, 8, 1}));
  EXPECT_EQ(Captured()[1].format, (host::audio::PcmFormat{16000, 16, 2}));
  EXPECT_EQ(Captured()[2].format, (host::audio::PcmFormat{22050, 16, 1}));
  // Only whole 16-bit samples reach the device.
  EXPECT_EQ(Captured()[2].data.size(), 300u);
}

TEST_F(WavPlayerTest, RapidinhoPlaysAtOneAndAHalfTimesTheRate) {
  struct Case {
    uint32_t rate;
    uint32_t played;
  };
  // The device rate is the file rate times 1.5, rounded: 11025 gives 16537.5, played at 16538; the
  // data is unchanged.
  const Case cases[] = {{11025, 16538}, {16000, 24000}, {22050, 33075}};
  testing_support::ForEachCase(cases, &Case::rate, [&](const Case& c) {
    testing_support::ResetAll();
    WavSetFastSpeech(FastRate::OneAndAHalf, FastCutting::Off);
    ASSERT_EQ(Play(Wav(c.rate, 8, 1, std::string(500, 'x'))), 0);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Captured()[0].format.sampleRate, c.played);
  });
}

TEST_F(WavPlayerTest, CortafalaPrefersTheRecordedFastTwinAndPlaysItUncut) {
  ScopedEnv trace("ORVALO_TRACE", (temp_.path() / "trace.txt").string());
  testing_support::ResetAll();
  std::string slow(4000, '\x10');
  std::string fast(3000, '\x20');
  // The twin sits in "rapido" beside the requested file, with the same name.
  temp_.Write("letras/rapido/x.wav", Wav(16000, 16, 1, fast));
  WavSetFastSpeech(FastRate::Off, FastCutting::On);
  EXPECT_EQ(Play(Wav(16000, 16, 1, slow), "letras/x.wav"), 0);
  EXPECT_TRUE(WavCutting());
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0].format, (host::audio::PcmFormat{16000, 16, 1}));
  // The twin plays as recorded, still 16 bits, not cut or narrowed.
  EXPECT_EQ(Captured()[0].data, std::vector<uint8_t>(fast.begin(), fast.end()));
  std::ifstream in(temp_.path() / "trace.txt");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the requested name is traced, once, not the twin's path.
  EXPECT_EQ(all, "wav x.wav\n");
}

TEST_F(WavPlayerTest, TheReducedFormIgnoresTheTwinAndCutsThePlainFile) {
  // The same recording played with and without a twin beside it: identical sound.
  std::vector<std::vector<uint8_t>> played;
  for (bool twin : {false, true}) {
    testing_support::ResetAll();
    // Set after ResetAll, so it applies to this play.
    screen::ConfigSetVariant(screen::Variant::Reduced);
    if (twin) temp_.Write("letras/rapido/x.wav", Wav(16000, 16, 1, std::string(3000, '\x20')));
    WavSetFastSpeech(FastRate::Off, FastCutting::On);
    std::string data;
    // A 40-sample ramp rising by 1500 per sample, repeated 75 times.
    for (int i = 0; i < 3000; ++i) data += Le16(static_cast<uint16_t>((i % 40) * 1500));
    EXPECT_EQ(Play(Wav(16000, 16, 1, data), "letras/x.wav"), 0);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Captured()[0].format, (host::audio::PcmFormat{16000, 8, 1}));
    // Same rate, 8 bits and fewer samples: narrowed and cut even when a twin exists, and played[0]
    // is the run without the twin.
    EXPECT_LT(Captured()[0].data.size(), 3000u);  // cut: fewer samples than recorded
    played.push_back(Captured()[0].data);
  }
  EXPECT_EQ(played[0], played[1]);
}

TEST_F(WavPlayerTest, CortafalaWithoutATwinCutsSixteenBitSoundToEightBits) {
  WavSetFastSpeech(FastRate::Off, FastCutting::On);
  // 300 samples: too short to cut, only turned into 8 bits (high byte, sign flipped).
  std::string data;
  // High bytes 0x7F and 0x80 with the sign bit flipped become 0xFF and 0x00; sample 298 is even,
  // so 0xFF.
  for (int i = 0; i < 300; ++i) data += Le16(static_cast<uint16_t>(i % 2 == 0 ? 0x7F00 : 0x8000));
  ASSERT_EQ(Play(Wav(16000, 16, 1, data)), 0);
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0].format, (host::audio::PcmFormat{16000, 8, 1}));
  const auto& played = Captured()[0].data;
  EXPECT_EQ(played[0], 0xFF);
  EXPECT_EQ(played[1], 0x00);
  EXPECT_EQ(played[298], 0xFF);
}

// A voiced 11025 Hz signal: one period of 100 samples with its peak (250) at 30, the other
// samples telling the period's number, silence from sample 1900 on.
std::vector<uint8_t> VoicedSignal() {
  std::vector<uint8_t> s(2000, 128);
  // The filler 40 + i / 100 rises from 40 in period 0 to 58 in period 18, so each kept range can
  // be told apart.
  for (int i = 0; i < 1900; ++i) s[i] = static_cast<uint8_t>(i % 100 == 30 ? 250 : 40 + i / 100);
  return s;
}

TEST(WavCutTest, CuttingKeepsTheStartAndDropsEverySecondPeriod) {
  std::vector<uint8_t> in = VoicedSignal();
  // The ranges of the input kept, in order: up to the first peak (230); then of every two
  // periods the first is dropped and the second kept from its peak to the next peak,
  // both included; the rest from the last peak to the first near-silent sample.
  const std::pair<size_t, size_t> kept[] = {
      {0, 230},     {330, 431},   {530, 631},   {730, 831},   {930, 1031},
      {1130, 1231}, {1330, 1431}, {1530, 1631}, {1730, 1831}, {1830, 1901},
  };
  std::vector<uint8_t> expected;
  for (const auto& [from, to] : kept)
    expected.insert(expected.end(), in.begin() + from, in.begin() + to);
  EXPECT_EQ(WavCutPiece(in.data(), in.size(), 8, 11025), expected);
}

TEST(WavCutTest, ShortAndSixteenBitPieces) {
  std::vector<uint8_t> shortPiece(999, 77);
  // 999 samples are too few to cut and come back unchanged.
  EXPECT_EQ(WavCutPiece(shortPiece.data(), shortPiece.size(), 8, 11025), shortPiece);
  // 16-bit samples become their high byte with the sign bit flipped, then are cut.
  std::vector<uint8_t> voiced = VoicedSignal();
  std::vector<uint8_t> wide;
  for (uint8_t v : voiced) {
    // The low byte 0x55 is discarded; the high byte v ^ 0x80 flips back to v, so both forms cut
    // alike.
    wide.push_back(0x55);
    wide.push_back(static_cast<uint8_t>(v ^ 0x80));
  }
  EXPECT_EQ(WavCutPiece(wide.data(), wide.size(), 16, 11025),
            WavCutPiece(voiced.data(), voiced.size(), 8, 11025));
  // Other rates use wider windows; a piece only as long as them must not read outside.
  std::vector<uint8_t> flat(1000, 200);
  // 1000 flat samples at 16000 Hz still give output.
  EXPECT_FALSE(WavCutPiece(flat.data(), flat.size(), 8, 16000).empty());
}

TEST_F(WavPlayerTest, AKeyDuringPlaybackStopsItAtOnce) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  ScopedEnv keys("ORVALO_KEYS", "x");
  testing_support::ResetAll();
  // paced makes the device take data at its playback rate, so the ring fills before the sound
  // ends.
  host::audio::SetDeviceSwitches({.paced = true});
  // 20 seconds of sound: the ring fills, the program pauses, and the key arrives.
  uint64_t start = host::clock::MonotonicMs();
  // 220500 bytes are twenty seconds at 11025 bytes a second.
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(220500, 'x'))), 0);
  EXPECT_EQ(host::audio::CapturedResets(), 1);
  // The key stops play with 16 buffers written and one device reset, well before the data ends.
  EXPECT_EQ(Captured().size(), 16u);
  EXPECT_LT(host::clock::MonotonicMs() - start, 100u);
  EXPECT_FALSE(WavBusy());
  // The key stays for the caller to read, and keeps the next sound from starting.
  EXPECT_TRUE(screen::KeyAvailable());
  // The pending key makes this sound return 0 with nothing written.
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(500, 'x'))), 0);
  EXPECT_EQ(Captured().size(), 16u);
  EXPECT_EQ(screen::KeyRead(), 'x');
}

TEST_F(WavPlayerTest, PlayingAFileWaitsUntilTheDeviceHasPlayedIt) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  testing_support::ResetAll();
  host::audio::SetDeviceSwitches({.paced = true});
  // Two seconds at 11025 bytes a second.
  uint64_t start = host::clock::MonotonicMs();
  // 22050 bytes at 11025 a second: the call returns only after about two seconds of monotonic
  // time.
  ASSERT_EQ(Play(Wav(11025, 8, 1, std::string(22050, 'x'))), 0);
  EXPECT_GE(host::clock::MonotonicMs() - start, 1990u);
  EXPECT_LT(host::clock::MonotonicMs() - start, 2100u);
  EXPECT_FALSE(WavBusy());
}

TEST_F(WavPlayerTest, BadFilesGiveTheirCodeAndNoSound) {
  std::string data(600, 'x');
  std::string fmt = Chunk("fmt ", FormatBody(11025, 8, 1));
  auto riff = [](const std::string& body) {
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
  };
  struct Case {
    const char* what;
    std::string content;
    int32_t result;
    size_t played;
  };
  // Broken structure gives -1; a known structure with an unsupported tag, depth, channel count or
  // rate gives 32; an empty data chunk gives 0 with no sound; a data size past the end plays the
  // 600 bytes there in one buffer; an odd chunk's pad is skipped; lower-case ids are accepted.
  const Case cases[] = {
      {"empty file", "", -1, 0},
      {"text", "hello, this is not a sound at all", -1, 0},
      {"RIFX", "RIFX" + Wav(11025, 8, 1, data).substr(4), -1, 0},
      {"no format chunk", riff("WAVE" + Chunk("data", data)), -1, 0},
      {"no data chunk", riff("WAVE" + fmt + Chunk("LIST", "abcd")), -1, 0},
      {"format of 8 bytes",
       riff("WAVE" + Chunk("fmt ", FormatBody(11025, 8, 1).substr(0, 8)) + Chunk("data", data)), -1,
       0},
      {"format size far past the end",
       riff("WAVE" + std::string("fmt ") + Le32(0xFFFFFFF0) + FormatBody(11025, 8, 1)), -1, 0},
      {"skipped chunk larger than the file",
       riff("WAVE" + fmt + "LIST" + Le32(0x7FFFFFFF) + "abcd"), -1, 0},
      {"truncated in the data chunk header", riff("WAVE" + fmt + "da"), -1, 0},
      {"32-bit float",
       riff("WAVE" + Chunk("fmt ", FormatBody(11025, 32, 1, 3)) + Chunk("data", data)), 32, 0},
      {"24-bit PCM", Wav(11025, 24, 1, data), 32, 0},
      {"a-law", riff("WAVE" + Chunk("fmt ", FormatBody(8000, 8, 1, 6)) + Chunk("data", data)), 32,
       0},
      {"no channels", Wav(11025, 8, 0, data), 32, 0},
      {"six channels", Wav(11025, 16, 6, data), 32, 0},
      {"rate 0", Wav(0, 8, 1, data), 32, 0},
      {"rate 4 GHz", Wav(0xFFFFFFFF, 8, 1, data), 32, 0},
      {"0-byte data", Wav(11025, 8, 1, ""), 0, 0},
      {"data size beyond the end", riff("WAVE" + fmt + "data" + Le32(100000) + data), 0, 1},
      {"odd chunk with its padding", Wav(11025, 8, 1, data, Chunk("LIST", "abc")), 0, 1},
      {"lower-case ids", "riff" + Wav(11025, 8, 1, data).substr(4), 0, 1},
  };
  testing_support::ForEachCase(cases, &Case::what, [&](const Case& c) {
    testing_support::ResetAll();
    EXPECT_EQ(Play(c.content), c.result);
    EXPECT_EQ(Captured().size(), c.played);
  });
  testing_support::ResetAll();
  // A missing file, a folder and an endless device file all give -1 without sound.
  EXPECT_EQ(WavPlayFile((temp_.path() / "missing.wav").string()), -1);
  EXPECT_EQ(WavPlayFile(temp_.path().string()), -1);
  EXPECT_EQ(WavPlayFile("/dev/zero"), -1);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(WavPlayerTest, ADeviceThatCannotOpenGivesItsCode) {
  host::audio::SetDeviceSwitches({.failOpen = host::audio::WaveError::Allocated});
  // The open error comes back as 4 from the file path and the PCM path alike.
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(600, 'x'))), 4);
  EXPECT_EQ(WavPlayPcm(reinterpret_cast<const uint8_t*>("abcd"), 4, 11025, 1, 8), 4);
  EXPECT_TRUE(Captured().empty());
  // The next sound tries again.
  host::audio::SetDeviceSwitches({});
  // Clearing the switch lets the next sound open the device.
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(600, 'x'))), 0);
  EXPECT_EQ(Captured().size(), 1u);
}

TEST_F(WavPlayerTest, ADeviceThatVanishesIsReportedAndOpenedAgainForTheNextSound) {
  ScopedEnv keys("ORVALO_KEYS", "{Enter}");
  testing_support::ResetAll();
  host::audio::SetDeviceSwitches({.vanishAfterWrites = 2});
  // 40000 bytes would need five pieces; the device fails after two, the call gives 6 and the
  // message is left on screen row 1.
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(40000, 'x'))), 6);
  EXPECT_EQ(Captured().size(), 2u);
  EXPECT_EQ(testing_support::RowText(1), "No device driver is present.");
  EXPECT_FALSE(WavBusy());
  host::audio::SetDeviceSwitches({});
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(600, 'x'))), 0);
  EXPECT_EQ(Captured().size(), 3u);
}

TEST_F(WavPlayerTest, ImagesPlayFromMemoryAndAreTraced) {
  ScopedEnv trace("ORVALO_TRACE", (temp_.path() / "trace.txt").string());
  testing_support::ResetAll();
  std::vector<uint8_t> image = base::WavMakeHeader(300, 16000, 1, 16);
  image.resize(image.size() + 300, 0x40);
  WavPlayImage(image.data(), image.size());
  // WavPlayImage returns before playing, so the test spins until the player is idle.
  while (WavBusy()) {
  }
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0].format, (host::audio::PcmFormat{16000, 16, 1}));
  EXPECT_EQ(Captured()[0].data.size(), 300u);
  // Broken images play nothing and are not traced.
  const std::vector<size_t> cuts = {0, 3, 12, 20, 36, 43};
  for (size_t cut : cuts) WavPlayImage(image.data(), cut);
  std::vector<uint8_t> lying = image;
  // Offsets 40 and 41 are the low half of the data size, making 300 into 65535; the 300 bytes
  // present still play and are traced as 300.
  lying[40] = 0xFF;  // a data size far beyond the image plays what is there
  lying[41] = 0xFF;
  WavPlayImage(lying.data(), lying.size());
  // Offset 16 is the format size, 16 becoming 240, past the image's end.
  lying[16] = 0xF0;  // a format size beyond the image
  WavPlayImage(lying.data(), lying.size());
  EXPECT_EQ(Captured().size(), 2u);
  std::ifstream in(temp_.path() / "trace.txt");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "image 16000 16 1 300\nimage 16000 16 1 300\n");
}

TEST_F(WavPlayerTest, DevicesAreListedAndTheConfiguredOneIsUsed) {
  EXPECT_EQ(WavListDevices(), std::vector<std::string>{"capture"});
  int32_t index = -1;
  // The name is trimmed and compared without case.
  EXPECT_TRUE(WavFindDevice(" CAPTURE ", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(WavFindDevice("alto-falante", index));
  // No SAIDADEAUDIO setting gives -1.
  EXPECT_EQ(WavDeviceIndex(), -1);

  temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\nSAIDADEAUDIO=Capture\n");
  testing_support::ResetAll();
  EXPECT_EQ(WavDeviceIndex(), 0);
  temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\nSAIDADEAUDIO=placa que saiu\n");
  testing_support::ResetAll();
  // An unknown name gives -1, yet play still succeeds.
  EXPECT_EQ(WavDeviceIndex(), -1);
  EXPECT_EQ(Play(Wav(11025, 8, 1, std::string(600, 'x'))), 0);
}

TEST_F(WavPlayerTest, CaptureFileHoldsEverythingPlayedInOneFormat) {
  std::string path = (temp_.path() / "ouvir.wav").string();
  ScopedEnv capture("ORVALO_AUDIO_CAPTURE", path);
  testing_support::ResetAll();
  // A quarter of a second at 11025 Hz, 8 bits, then at 44100 Hz, 16-bit stereo.
  ASSERT_EQ(Play(Wav(11025, 8, 1, std::string(2756, '\xC0'))), 0);
  std::string loud;
  // 11025 stereo frames at 44100 Hz are a quarter second too.
  for (int i = 0; i < 11025; ++i) loud += Le16(0x2000) + Le16(0x2000);
  ASSERT_EQ(Play(Wav(44100, 16, 2, loud)), 0);
  std::ifstream in(path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(file.size(), 44u);
  uint32_t dataBytes = base::ReadLe32(reinterpret_cast<const uint8_t*>(file.data() + 40));
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  // Bytes 20 to 35 hold the format body: the file keeps 22050 Hz, 16-bit mono whatever was played.
  EXPECT_EQ(file.substr(20, 16), FormatBody(22050, 16, 1));
  // The data size was written to fit the bytes the file holds.
  EXPECT_EQ(dataBytes, file.size() - 44);
  // Half a second at 22050 Hz, 2 bytes a sample.
  EXPECT_NEAR(dataBytes, 22050, 8);
  // 8-bit 192 is half of full scale in 16 bits; 0x2000 in both channels stays 0x2000.
  EXPECT_EQ(file.substr(44 + 1000, 2), Le16(0x4000));
  // Byte 20000 falls in the second quarter second; two channels of 0x2000 make 0x2000.
  EXPECT_EQ(file.substr(44 + 20000, 2), Le16(0x2000));
}

TEST(WavHeaderTest, CanonicalHeaders) {
  struct Case {
    uint32_t bytes, rate;
    uint16_t channels, bits;
    uint32_t riffLength, byteRate;
  };
  const Case cases[] = {
      {256, 11025, 1, 8, 292, 11025},
      {1000, 16000, 1, 16, 1036, 32000},
      {0, 22050, 2, 16, 36, 88200},
  };
  testing_support::ForEachCase(cases, &Case::bytes, [&](const Case& c) {
    std::vector<uint8_t> h = base::WavMakeHeader(c.bytes, c.rate, c.channels, c.bits);
    // Always 44 bytes, whatever the data size, 0 included.
    ASSERT_EQ(h.size(), 44u);
    auto at32 = [&](size_t i) { return base::ReadLe32(&h[i]); };
    auto at16 = [&](size_t i) { return base::ReadLe16(&h[i]); };
    // The RIFF length is the data size plus 36, e.g. 1000 gives 1036.
    EXPECT_EQ(std::string(h.begin(), h.begin() + 16), "RIFF" + Le32(c.riffLength) + "WAVEfmt ");
    EXPECT_EQ(at32(16), 16);
    EXPECT_EQ(at16(20), 1);
    EXPECT_EQ(at16(22), c.channels);
    EXPECT_EQ(static_cast<uint32_t>(at32(24)), c.rate);
    // Byte rate is rate times channels times bytes per sample: 22050 Hz, 16-bit stereo gives
    // 88200.
    EXPECT_EQ(static_cast<uint32_t>(at32(28)), c.byteRate);
    EXPECT_EQ(at16(32), 1);
    EXPECT_EQ(at16(34), c.bits);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(static_cast<uint32_t>(at32(40)), c.bytes);
  });
}

}  // namespace
}  // namespace speech
