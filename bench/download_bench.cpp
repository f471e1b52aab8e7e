// Download throughput on loopback: TRAZDAREDE against curl, side by side in one run, from
// the same local server, into files of the same folder, with a length and in chunks.
// Prints both rates and the ratios (goal: TRAZDAREDE at least 0.9 of curl).
//
// Usage: download_bench [megabytes (default 256)] [rounds (default 3)]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/main/life_cycle.h"
#include "interpreter/state.h"
#include "screen/screen.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
};

// Starts argv[0], looked up on PATH, with the parent's environment; a failed start leaves pid at
// -1. With pipes, the child's stdin reads in[0] and its stdout writes out[1]; dup2 onto 0 and 1
// drops close-on-exec, so no other end leaks into the child. The parent then closes those two ends
// and keeps in[1] (writes to the child) and out[0] (reads from it).
Child Spawn(const std::vector<std::string>& argv, bool pipes) {
  Child child;
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipes) {
    // If a pipe cannot be made, pid stays -1, so main's port-reading loop never runs and it
    // reports that the server did not start.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pipes) {
    close(in[0]);
    close(out[1]);
    child.input = in[1];
    child.output = out[0];
  }
  return child;
}

// Gives the child's exit status, or -1 when it did not exit normally, such as when a signal killed
// it.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fixed seed 42, so every run writes the same bytes; each block is 131072 words of 8 bytes,
// exactly 1 MiB, which matches the megabytes << 20 size check in main.
void MakeFile(const stdfs::path& path, size_t megabytes) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 random(42);
  std::vector<uint64_t> block(1 << 17);  // 1 MB
  for (size_t i = 0; i < megabytes; ++i) {
    for (uint64_t& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * 8));
  }
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Only ScriptRunLoop is timed; removing the old target and loading the one-line script happen
// before the clock starts. A nonzero result code ends the whole process with status 1.
double TimeTrazDaRede(const std::string& url, const stdfs::path& target) {
  stdfs::remove(target);
  interpreter::ScriptReset();
  interpreter::State().programStore.resize(1);
  interpreter::ScriptAddLine(
      "TRAZDAREDE \"" + url + "\" \"" + target.string() + "\" \"0\" \"bench\" \"\" r", 1);
  Clock::time_point start = Clock::now();
  interpreter::RunResult result = interpreter::ScriptRunLoop();
  double seconds = Seconds(start);
  if (result.code != 0) {
    std::fprintf(stderr, "TRAZDAREDE failed\n");
    std::exit(1);
  }
  return seconds;
}

// The time includes starting the curl process; -f turns an HTTP error status into a nonzero exit,
// which ends the process here.
double TimeCurl(const std::string& url, const stdfs::path& target) {
  stdfs::remove(target);
  Clock::time_point start = Clock::now();
  Child curl = Spawn({"curl", "-s", "-f", "-o", target.string(), url}, false);
  if (curl.pid < 0 || Wait(curl.pid) != 0) {
    std::fprintf(stderr, "curl failed (is it installed?)\n");
    std::exit(1);
  }
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument reads as 0 and is rejected by the next check with exit status 2.
  size_t megabytes = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 256;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (megabytes == 0 || rounds <= 0) return 2;
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  unsetenv("ORVALO_KEYS");

  stdfs::path folder =
      stdfs::temp_directory_path() / ("orvalo-download-bench-" + std::to_string(getpid()));
  stdfs::create_directories(folder);
  MakeFile(folder / "source.bin", megabytes);

  Child server = Spawn({"python3", ORVALO_SOURCE_DIR "/tests/net/http_server.py", "--root",
                        folder.string(), "--lifetime", "3600"},
                       true);
  std::string port;
  char c;
  while (server.pid > 0 && read(server.output, &c, 1) == 1 && c != '\n') port += c;
  if (port.empty()) {
    std::fprintf(stderr, "the test server did not start\n");
    return 1;
  }
  std::string url = "http://127.0.0.1:" + port + "/data/source.bin";

  interpreter::StartModules();
  interpreter::ScriptSetup("download_bench");
  // The same file with a length and in chunks of 32 KB (the stored bytes are the same).
  struct Framing {
    const char* name;
    const char* label;
    std::string url;
  };
  const Framing framings[] = {
      {"length", "", url},
      {"chunked", "chunked ", url + "?chunked=1&chunksize=32768"},
  };
  for (const Framing& framing : framings) {
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
      // Alternating who goes first evens out the page cache and the machine's other load.
      if (round % 2 == 0) {
        ours.push_back(TimeTrazDaRede(framing.url, folder / "ours.bin"));
        theirs.push_back(TimeCurl(framing.url, folder / "curl.bin"));
      } else {
        theirs.push_back(TimeCurl(framing.url, folder / "curl.bin"));
        ours.push_back(TimeTrazDaRede(framing.url, folder / "ours.bin"));
      }
      // Both files must hold exactly the source size, e.g. 256 MB gives 256 << 20 = 268435456
      // bytes.
      if (stdfs::file_size(folder / "ours.bin") != megabytes << 20 ||
          stdfs::file_size(folder / "curl.bin") != megabytes << 20) {
        std::fprintf(stderr, "a %s download came out short\n", framing.name);
        return 1;
      }
    }
    // The fastest round counts for each side. The printed ratio is curl's time over ours, so above
    // 1 means faster than curl; e.g. 0.50 s against 0.55 s gives 0.91.
    double best = *std::min_element(ours.begin(), ours.end());
    double bestCurl = *std::min_element(theirs.begin(), theirs.end());
    std::printf("%sdownload of %zu MB over loopback, best of %d rounds\n", framing.label, megabytes,
                rounds);
    for (int i = 0; i < rounds; ++i)
      std::printf("  round %d: TRAZDAREDE %.3f s, curl %.3f s\n", i + 1,
                  ours[static_cast<size_t>(i)], theirs[static_cast<size_t>(i)]);
    std::printf("%sTRAZDAREDE: %.1f MB/s\n", framing.label, static_cast<double>(megabytes) / best);
    std::printf("%scurl:       %.1f MB/s\n", framing.label,
                static_cast<double>(megabytes) / bestCurl);
    std::printf("%sratio (TRAZDAREDE / curl): %.2f (goal at least 0.90)\n", framing.label,
                bestCurl / best);
  }
  // Closes the parent's end of the server's stdin, then blocks until the server exits, before the
  // folder it serves is deleted.
  close(server.input);
  Wait(server.pid);
  stdfs::remove_all(folder);
  interpreter::StopModules();
  return 0;
}
