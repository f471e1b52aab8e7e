// Test fixture helpers: a fresh program state, a temporary folder, environment changes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Puts every module back to its start state: the programs' own reset
// (interpreter::ResetModules).
void ResetAll();

// A temporary folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string Write(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

// The grid's rows as text (Windows-1252), right-trimmed.
std::vector<std::string> ScreenRows();
std::string RowText(int row);  // 1-based

// Runs a program given as lines inside the program's run boundary (screen::ScreenRun);
// returns the rows of the screen afterwards.  The keys feed the headless display; the
// program ends when they run out and it waits for more.
struct ProgramRun {
  std::vector<std::string> rows;
  int code = 0;
  int line = 0;
  bool halted = false;  // the window was closed (keys ran out)
};
ProgramRun RunLines(const std::vector<std::string>& lines, const std::string& keys = "");

// Runs body from a fresh program state with the keys feeding the headless display; true
// when the keys ran out and the program ended while body waited for another.
bool RunWithKeys(const std::string& keys, const std::function<void()>& body);

}  // namespace testing_support
