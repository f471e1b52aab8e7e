// Test fixture helpers shared by the unit tests.
#include "support/fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "automation/automation.h"
#include "engines/diphone/diphone.h"
#include "engines/marela/marela.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "host/media/mci.h"
#include "host/midi/midi.h"
#include "host/trace/trace.h"
#include "interpreter/interpreter.h"
#include "interpreter/state.h"
#include "net/net.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/sapi.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace testing_support {
namespace {

struct Halted {};
[[noreturn]] void ThrowHalt() {
  throw Halted{};
}

}  // namespace

void ResetAll() {
  host::clock::Reset();
  host::trace::Reset();
  screen::ScreenReset();
  screen::ScreenSetHaltHook(ThrowHalt);
  screen::ConfigReset();
  speech::SpeechReset();
  diphone::DiphoneReset();
  marela::MarelaReset();
  speech::SoundReset();
  speech::SapiReset();
  speech::WavReset();
  host::media::MciReset();
  host::midi::MidiReset();
  host::audio::ClearCaptured();
  automation::AutomationReset();
  interpreter::InterpreterResetForTests();
  net::NetReset();
}

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("orvalo-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return file.string();
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= screen::kColumns; ++column)
    text += static_cast<char>(screen::ScreenCharAt(column, row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen::kRows; ++row) rows.push_back(RowText(row));
  return rows;
}

ProgramRun RunLines(const std::vector<std::string>& lines, const std::string& keys) {
  ScopedEnv keyEnv("ORVALO_KEYS", keys);
  ResetAll();
  ProgramRun run;
  try {
    interpreter::ScriptSetup("teste");
    int32_t number = 0;
    for (const std::string& line : lines) interpreter::ScriptAddLine(line, ++number);
    interpreter::RunResult result = interpreter::ScriptRunLoop();
    run.code = result.code;
    run.line = result.line;
  } catch (const Halted&) {
    run.halted = true;
  }
  run.rows = ScreenRows();
  return run;
}

bool RunWithKeys(const std::string& keys, const std::function<void()>& body) {
  ScopedEnv keyEnv("ORVALO_KEYS", keys);
  ResetAll();
  try {
    body();
  } catch (const Halted&) {
    return true;
  }
  return false;
}

}  // namespace testing_support
