// The program's life: set-up, loading, the run, and the orderly end.
#include "interpreter/main/run_program.h"

#include "host/fs/files.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/life_cycle.h"
#include "interpreter/memory.h"
#include "interpreter/state.h"
#include "net/net.h"
#include "screen/desktop_player.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {

int RunProgram(std::string_view programName, const std::vector<std::string>& lines,
               std::vector<std::string> params, screen::Variant variant,
               screen::AtProgramEnd atEnd) {
  StartModules();
  // The form is chosen before anything reads the configuration.
  screen::ConfigSetVariant(variant);
  ScriptSetParams(std::move(params));
  // The run ends here whether the script ends or the user closes the window meanwhile.
  screen::ScreenRun([&] {
    ScriptSetup(programName);
    // The player, and only the player, answers the desktop's media controls.
    if (programName == "tocalume") screen::DesktopPlayerStart();
    int32_t number = 0;
    for (const std::string& line : lines) ScriptAddLine(line, ++number);
    ScriptRun();
    net::TlsLibraryUnload();
    speech::SpeechShutdown();
    screen::ScreenProgramEnd(atEnd);
  });
  // Also when the window was closed: the media are still open to be asked.
  MemoryFlush();
  StopModules();
  return screen::ScreenExitStatus();
}

LoadResult LoadScriptFile(const std::string& hostPath, std::vector<std::string>& lines) {
  lines.clear();
  if (host::fs::IsFolder(hostPath)) return LoadResult::Folder;
  std::string bytes;
  switch (host::fs::ReadWholeFile(hostPath, bytes)) {
    case host::fs::kIoOk:
      break;
    case host::fs::kIoFileNotFound:
    case host::fs::kIoPathNotFound:
      return LoadResult::NotFound;
    case host::fs::kIoAccessDenied:
      return LoadResult::AccessDenied;
    default:
      return LoadResult::ReadError;
  }
  lines = SplitScriptLines(ScriptTextToCp1252(bytes));
  if (lines.size() > static_cast<size_t>(kMaxLines)) return LoadResult::TooManyLines;
  return LoadResult::Ok;
}

int ShowLoadFailure(std::string_view programName, std::string_view message) {
  StartModules();
  screen::ScreenSetExitStatus(1);
  screen::ScreenRun([&] {
    ScriptSetup(programName);
    speech::WriteLineSpeak(message);
    speech::SpeechWaitWhileBusy();
    speech::SpeechShutdown();
    screen::ScreenProgramEnd();
  });
  StopModules();
  return screen::ScreenExitStatus();
}

}  // namespace interpreter
