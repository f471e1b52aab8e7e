// Fuzz target: arbitrary lines through ScriptExecuteLine, one line per input line, and
// the same lines run as a program (jumps, loops, calls and block skips), with a bounded
// number of steps so that a loop the input writes does not run for ever.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/life_cycle.h"
#include "interpreter/state.h"
#include "screen/screen.h"

namespace {

// Commands that act on files, programs, the desktop or the network never run here.
bool SafeWord(std::string_view word) {
  static constexpr std::string_view kUnsafe[] = {
      "ABRE",         "REMOVE",         "RENOMEIA", "REPLICA",    "DIR",      "BUSCA",   "TAMARQ",
      "CODARQBASE64", "DECODARQBASE64", "EXECUTA",  "EXISTEPROG", "DIGITA",   "ACIONA",  "CLICA",
      "CAPTURA",      "TRANSFERE",      "JANELA",   "HANDLE",     "INTERNET", "CONECTA", "ATIVASSL",
      "SERVE",        "OBSERVA",        "HTTP",     "TRAZDAREDE", "IP",       "MCI",     "TOCA",
      "MIDI",         "MENSAGEM",       "SENSOR",   "IMAGEM",     "MSAA",     "ESPERA",  "MEMORIA"};
  for (std::string_view unsafe : kUnsafe)
    if (word == unsafe) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = [] {
    fuzz_support::PrepareHeadless();
    return true;
  }();
  (void)initialised;
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The reset clears the interpreter's limits with the rest of its state.
  auto resetWithLimits = [] {
    interpreter::ResetModules();
    interpreter::State().commandFilter = SafeWord;
    // Values stay small, so that doubling a value in a loop tests the limit, not the RAM.
    interpreter::State().maxValueBytes = 1 << 16;
  };
  resetWithLimits();
  fuzz_support::QuietSpeech();
  // A few lines of program, so that jumps and labels have something to find.
  int32_t number = 0;
  for (std::string_view line : {"@inicio", "SEJA $x = 1", "@fim"})
    interpreter::ScriptAddLine(line, ++number);
  screen::ScreenRun([&] {
    size_t start = 0;
    while (start <= input.size()) {
      size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      std::string_view line = input.substr(start, end - start);
      interpreter::ScriptExecuteLine(line, (start & 1) != 0 ? interpreter::LineSource::OneLine
                                                            : interpreter::LineSource::Program);
      start = end + 1;
    }
  });

  resetWithLimits();
  number = 0;
  for (std::string_view line : {"LISTA [l] CRIA", "LISTA [l] ADICIONA \"a\"", "@inicio"})
    interpreter::ScriptAddLine(line, ++number);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    interpreter::ScriptAddLine(input.substr(start, end - start), ++number);
    start = end + 1;
  }
  interpreter::State().stepBudget = 20000;
  screen::ScreenRun([] { interpreter::ScriptRunLoop(); });
  interpreter::State().stepBudget = -1;
  return 0;
}
