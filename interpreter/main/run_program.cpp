// The program's life: set-up, loading, the run, and the orderly end.
#include "interpreter/main/run_program.h"

#include "host/system/paths.h"
#include "interpreter/interpreter.h"
#include "net/net.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {

int RunProgram(std::string_view programName, const std::vector<std::string>& lines,
               std::vector<std::string> params) {
  host::system::PrepareProcess();
  ScriptReset();
  ScriptSetParams(std::move(params));
  ScriptSetup(programName);
  int32_t number = 0;
  for (const std::string& line : lines) ScriptAddLine(line, ++number);
  ScriptRun();
  net::TlsLibraryUnload();
  speech::SpeechShutdown();
  screen::ScreenProgramEnd();
  return 0;
}

}  // namespace interpreter
