// The Marela driver: opens the engine with the [MARELATTS] settings and the speech
// settings of the dispatcher, and gives it the WAV player and the screen as its sink.
#include "speech/marela_driver.h"

#include <string>

#include "engines/marela/marela.h"
#include "host/fs/path.h"
#include "host/system/paths.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

void GetFastSpeech(bool& rateFactor, bool& cutting) {
  rateFactor = WavRateFactor();
  cutting = WavCutting();
}

void SetFastSpeech(bool rateFactor, bool cutting) {
  WavSetFastSpeech(rateFactor ? FastRate::OneAndAHalf : FastRate::Off,
                   cutting ? FastCutting::On : FastCutting::Off);
}

bool PlayerBusy() {
  return WavBusy();
}

void ShowAndSay(std::string_view text) {
  WriteLineSpeak(text);
}

// The engine plays, polls and stops through the WAV player, treats a waiting key as an
// interruption, and writes and speaks its messages on the screen.
marela::MarelaSink MakeSink() {
  marela::MarelaSink sink;
  sink.playImage = WavPlayImage;
  sink.playing = PlayerBusy;
  sink.stop = WavStop;
  sink.getFastSpeech = GetFastSpeech;
  sink.setFastSpeech = SetFastSpeech;
  sink.interrupted = screen::KeyAvailable;
  sink.message = ShowAndSay;
  return sink;
}

void Wake() {
  screen::PostWake(kWakeMarela);
}

// The dispatcher's last argument is ignored here, as is AdapterBusy's flag.
bool AdapterOpen(int32_t voice, int32_t speed, int32_t pitch, std::string_view) {
  return MarelaDriverOpen(voice, speed, pitch);
}
void AdapterSpeak(std::string_view text) {
  MarelaDriverSpeak(text);
}
bool AdapterBusy(bool) {
  return MarelaDriverBusy();
}

constexpr SynthAdapter kMarelaAdapter{&AdapterOpen, &AdapterSpeak, &AdapterBusy, &MarelaDriverStop,
                                      &MarelaDriverClose};

}  // namespace

// The voice argument is unused: the voice is the database named in the settings, br4 by default.
bool MarelaDriverOpen(int32_t, int32_t speed, int32_t pitch) {
  std::string db = screen::ConfigRead("MARELATTS", "MBROLA_DB");
  std::string folder = screen::ConfigRead("MARELATTS", "DIR");
  std::string base = screen::ConfigRead("MARELATTS", "BASE");
  if (db.empty()) db = "br4";
  // Without a setting the language files are the ones installed with the program.
  if (folder.empty())
    folder = host::fs::FromHostPath(host::system::InstallDataFolder()) + "/marela";
  // A separator is added so that folder + base forms one path stem, such as folder/portug, which
  // the five language files share.
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  if (base.empty()) base = "portug";
  std::string files = folder + base;

  // The sink is installed before the engine opens.
  marela::MarelaSetSink(MakeSink());
  bool opened = marela::MarelaOpen(db, files + ".nrl", files + ".exc", files + ".dfn",
                                   files + ".pro", files + ".abr");
  // Prosody is set whether or not the open worked: pitch 0 gives 1.0 and pitch 11 gives 2.0; speed
  // 0 gives 0.8 and speed 3 gives 0.6.
  marela::MarelaSetProsody((pitch + 11) / 11.0, 0.8 - speed / 15.0);
  return opened;
}

void MarelaDriverSpeak(std::string_view text) {
  marela::MarelaSpeak(text);
  Wake();
}

bool MarelaDriverBusy() {
  bool busy = marela::MarelaBusy();
  // A waiting key stops the speech and the call reports not busy, so polling loops end at a
  // keypress.
  if (screen::KeyAvailable()) {
    MarelaDriverStop();
    busy = false;
  }
  Wake();
  return busy;
}

void MarelaDriverStop() {
  marela::MarelaStop();
  Wake();
}

void MarelaDriverClose() {
  while (MarelaDriverBusy()) screen::PauseMs(500);
  MarelaDriverStop();
  marela::MarelaClose();
}

const SynthAdapter& MarelaAdapter() {
  return kMarelaAdapter;
}

}  // namespace speech
