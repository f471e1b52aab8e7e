// Loop speed: a REPETE loop adding to a variable with SOMA, against tclsh running the
// same for/incr loop, and the same loop near the top and deep inside a long script.
//   loop_bench [iterations]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/state.h"

extern char** environ;

namespace {

struct Timing {
  double seconds = 0;
  bool ok = false;
};

// Loads the lines, builds the index outside the measurement, and times the run.
Timing TimeProgram(const std::vector<std::string>& lines) {
  interpreter::ScriptReset();
  int32_t number = 0;
  for (const std::string& line : lines) interpreter::ScriptAddLine(line, ++number);
  interpreter::ScriptEnsureIndex();
  auto start = std::chrono::steady_clock::now();
  interpreter::RunResult result = interpreter::ScriptRunLoop();
  Timing timing;
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.ok = result.code == 0;
  return timing;
}

// The loop at line `at` of a script of `total` lines: the first line jumps to it, and
// the lines around it are blocks and loops a scanning interpreter would have to walk.
std::vector<std::string> LoopProgram(int64_t iterations, int32_t at, int32_t total) {
  std::vector<std::string> lines;
  const char* filler[] = {"SE $y = 1",  "REPETE j 2", "SEJA $y = 2",
                          "FIM REPETE", "FIM SE",     "* nota"};
  if (at > 1) lines.push_back("DESVIA @laco");
  while (static_cast<int32_t>(lines.size()) < at - 2) lines.push_back(filler[lines.size() % 6]);
  if (at > 1) lines.push_back("@laco");
  lines.push_back("REPETE i " + std::to_string(iterations));
  lines.push_back("SOMA $x 1");
  lines.push_back("FIM REPETE");
  lines.push_back("TERMINA MUDO");
  while (static_cast<int32_t>(lines.size()) < total) lines.push_back(filler[lines.size() % 6]);
  return lines;
}

// Runs tclsh on a script and returns what it prints, or an empty text.
std::string RunTcl(const std::string& script) {
  std::filesystem::path file = std::filesystem::temp_directory_path() / "loop_bench.tcl";
  std::ofstream(file) << script;
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = file.string();
  char* argv[] = {const_cast<char*>("tclsh"), path.data(), nullptr};
  pid_t pid;
  int spawned = posix_spawnp(&pid, "tclsh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[256];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(got));
    int status;
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  std::filesystem::remove(file);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  unsetenv("ORVALO_TRACE");
  const int64_t iterations = argc > 1 ? std::atoll(argv[1]) : 2000000;

  // Roteiral: each iteration runs two lines (SOMA and FIM REPETE).
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    Timing timing = TimeProgram(LoopProgram(iterations, 1, 4));
    if (!timing.ok) {
      std::fprintf(stderr, "the loop failed\n");
      return 1;
    }
    best = std::min(best, timing.seconds);
  }
  const double ours = static_cast<double>(iterations) / best;

  // Tcl: the same loop at the top level (global variables, as Roteiral's are) and inside
  // a procedure (local variables, compiled to slots).
  std::string n = std::to_string(iterations);
  std::string tcl = "set n " + n +
                    "\nset best 1e30\n"
                    "for {set r 0} {$r < 3} {incr r} {\n"
                    "  set x 0\n"
                    "  set t0 [clock microseconds]\n"
                    "  for {set i 1} {$i <= $n} {incr i} {incr x}\n"
                    "  set t [expr {[clock microseconds] - $t0}]\n"
                    "  if {$t < $best} {set best $t}\n"
                    "}\n"
                    "puts $best\n"
                    "proc loop {n} {\n"
                    "  set x 0\n"
                    "  for {set i 1} {$i <= $n} {incr i} {incr x}\n"
                    "}\n"
                    "set best 1e30\n"
                    "for {set r 0} {$r < 3} {incr r} {\n"
                    "  set t0 [clock microseconds]\n"
                    "  loop $n\n"
                    "  set t [expr {[clock microseconds] - $t0}]\n"
                    "  if {$t < $best} {set best $t}\n"
                    "}\n"
                    "puts $best\n";
  std::string tclOut = RunTcl(tcl);
  double tclGlobal = 0, tclProc = 0;
  if (std::sscanf(tclOut.c_str(), "%lf %lf", &tclGlobal, &tclProc) == 2) {
    tclGlobal = static_cast<double>(iterations) / (tclGlobal / 1e6);
    tclProc = static_cast<double>(iterations) / (tclProc / 1e6);
  }

  std::printf("loop of %lld iterations, best of 3 (iterations/s; Roteiral runs 2 lines each)\n",
              static_cast<long long>(iterations));
  std::printf("  roteiral REPETE + SOMA      : %12.0f it/s  (%.0f lines/s)\n", ours, 2 * ours);
  if (tclGlobal > 0) {
    std::printf("  tclsh for/incr, top level   : %12.0f it/s  ratio roteiral/tcl %.2f\n", tclGlobal,
                ours / tclGlobal);
    std::printf("  tclsh for/incr, in a proc   : %12.0f it/s  ratio roteiral/tcl %.2f\n", tclProc,
                ours / tclProc);
  } else {
    std::printf("  tclsh did not run\n");
  }

  // The same loop at line 10 and at line 100000 of a 200000-line script; the two are
  // measured in turns, so that a change of load on the machine touches both alike.
  const int32_t total = 200000;
  const int32_t positions[2] = {10, 100000};
  const std::vector<std::string> programs[2] = {LoopProgram(iterations, positions[0], total),
                                                LoopProgram(iterations, positions[1], total)};
  double bestSeconds[2] = {1e30, 1e30};
  for (int round = 0; round < 5; ++round) {
    for (int p = 0; p < 2; ++p) {
      Timing timing = TimeProgram(programs[p]);
      if (!timing.ok) {
        std::fprintf(stderr, "the loop at line %d failed\n", positions[p]);
        return 1;
      }
      bestSeconds[p] = std::min(bestSeconds[p], timing.seconds);
    }
  }
  double perIteration[2];
  for (int p = 0; p < 2; ++p)
    perIteration[p] = bestSeconds[p] / static_cast<double>(iterations) * 1e9;
  std::printf("  loop at line %6d of %d  : %8.1f ns/iteration\n", positions[0], total,
              perIteration[0]);
  std::printf("  loop at line %6d of %d  : %8.1f ns/iteration  (%+.1f%%)\n", positions[1], total,
              perIteration[1], (perIteration[1] / perIteration[0] - 1) * 100);
  return 0;
}
