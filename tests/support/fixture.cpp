// Test fixture helpers shared by the unit tests.
#include "support/fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "host/audio/wave_out.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/life_cycle.h"
#include "screen/screen.h"

namespace testing_support {

// Resets module state, makes throwaway folders, sets environment variables for a scope, reads the
// screen grid back as text, and runs programs inside screen::ScreenRun. RunLines and RunWithKeys
// both put the keys in ORVALO_KEYS through a ScopedEnv that lives until they return, then reset
// every module and run. Each reports whether the run ended halted. RowText reads columns 1 to
// kColumns of one row, and ScreenRows collects rows 1 to kRows.
void ResetAll() {
  interpreter::ResetModules();
  host::audio::ClearCaptured();
}

TempFolder::TempFolder() {
  std::random_device random;
  // Two random numbers go into the name so that tests running side by side rarely pick the same
  // folder.
  path_ = std::filesystem::temp_directory_path() /
          ("orvalo-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code form reports failure instead of throwing, because a destructor that throws
  // during unwinding ends the program.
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
  // A copy is kept because the pointer getenv gave may not stay valid after the setenv below.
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
  screen::RunEnd end = screen::ScreenRun([&] {
    interpreter::ScriptSetup("teste");
    int32_t number = 0;
    // Script lines are numbered from 1 in the order given.
    for (const std::string& line : lines) interpreter::ScriptAddLine(line, ++number);
    interpreter::RunResult result = interpreter::ScriptRunLoop();
    run.code = result.code;
    run.line = result.line;
  });
  run.halted = end == screen::RunEnd::Halted;
  // The rows are read after ScreenRun returns, so they show the screen as the program left it.
  run.rows = ScreenRows();
  return run;
}

bool RunWithKeys(const std::string& keys, const std::function<void()>& body) {
  ScopedEnv keyEnv("ORVALO_KEYS", keys);
  ResetAll();
  return screen::ScreenRun(body) == screen::RunEnd::Halted;
}

}  // namespace testing_support
