// Interpreter speed: a straight script of SEJA lines, in lines per second.
//   interpreter_bench [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "interpreter/compiler.h"
#include "interpreter/interpreter.h"
#include "interpreter/state.h"

int main(int argc, char** argv) {
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  unsetenv("ORVALO_TRACE");
  const int32_t lines = interpreter::kMaxLines;

  interpreter::ScriptReset();
  const char* forms[] = {"SEJA $a = 12345", "SEJA $b = \"texto\"", "SEJA c = $a",
                         "SEJA $d = (1+2*3)"};
  // The store holds at most 500000 lines: a measurement runs the program as many times as
  // it takes to execute the requested number of lines (a million by default).
  const int64_t wanted = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int passes = static_cast<int>((wanted + lines - 1) / lines);
  double best = 0;
  for (int measurement = 0; measurement < 3; ++measurement) {
    double seconds = 0;
    for (int pass = 0; pass < passes; ++pass) {
      for (int32_t n = 1; n <= lines; ++n) interpreter::ScriptAddLine(forms[n % 4], n);
      auto start = std::chrono::steady_clock::now();
      interpreter::RunResult result = interpreter::ScriptRunLoop();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (result.code != 0) {
        std::fprintf(stderr, "the run failed on line %d\n", result.line);
        return 1;
      }
    }
    double rate = static_cast<double>(lines) * passes / seconds;
    if (rate > best) best = rate;
  }
  std::printf(
      "straight SEJA script: %lld lines executed (%d-line program), best of 3: %.0f lines/s\n",
      static_cast<long long>(lines) * passes, lines, best);

  // How much of the player script runs compiled: a debug statistic of the compiler.
  std::ifstream file(std::string(ORVALO_SOURCE_DIR) + "/player/tocalume.rot", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::vector<std::string> script =
      interpreter::SplitScriptLines(interpreter::ScriptTextToCp1252(bytes.str()));
  interpreter::ScriptReset();
  int32_t number = 0;
  for (const std::string& line : script) interpreter::ScriptAddLine(line, ++number);
  interpreter::CompileStatistics statistics = interpreter::ProgramCompileStatistics();
  std::map<std::string, int> textWords;
  for (int32_t n = 1; n <= number; ++n) {
    const interpreter::Instruction& line = interpreter::State().program[static_cast<size_t>(n)];
    if (line.kind == interpreter::LineKind::Command && line.op == interpreter::Op::Text)
      ++textWords[line.word];
  }
  std::printf("player script: %d command lines compiled, %d left as text:", statistics.compiled,
              statistics.text);
  for (const auto& [word, count] : textWords) std::printf(" %s %d", word.c_str(), count);
  std::printf("\n");
  return 0;
}
