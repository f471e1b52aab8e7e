// Test servers for the network tests, started as child processes.
#include "support/net_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

// Starts Python helper servers and a shell script as child processes joined to the test by pipes.
// Spawn ties the child's standard input and output to pipes and hands back the parent's ends.
// ReadPort takes the port from the first output line and closes that pipe. StopChild ends a server
// by closing its input. environ is passed on so children see the test's current environment.
extern char** environ;

namespace testing_support {
namespace {

int Spawn(const std::vector<std::string>& argv, int* input, int* output) {
  int in[2], out[2];
  // O_CLOEXEC keeps these ends out of children spawned later, so closing input_ really leaves the
  // server without a writer. The dup2 copies on 0 and 1 do not carry the flag, so the child keeps
  // them.
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0], so "python3" and "bash" need no full path.
  int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends. If it kept out[1], a read on out[0] would never see end of
  // file when the child died before printing.
  close(in[0]);
  close(out[1]);
  if (result != 0) {
    close(in[1]);
    close(out[0]);
    return -1;
  }
  *input = in[1];
  *output = out[0];
  // Callers treat a negative result as a failed start.
  return pid;
}

// Reads the port the child prints on its first line.
int ReadPort(int output) {
  std::string line;
  char c;
  while (read(output, &c, 1) == 1 && c != '\n') line += c;
  close(output);
  return std::atoi(line.c_str());
}

// Closes the child's input, which ends it, and reaps it.
void StopChild(int pid, int input) {
  if (input >= 0) close(input);
  // A pid of 0 or less means the spawn failed and there is nothing to reap.
  if (pid <= 0) return;
  // The child gets 100 polls of 20 ms, about 2 s, to exit on end of input before it is killed.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& root, const std::string& cert,
                               const std::string& key)
    : tls_(!cert.empty()) {
  std::vector<std::string> argv = {
      "python3", ORVALO_NET_TEST_DIR "/http_server.py", "--root", root, "--lifetime", "300"};
  if (tls_) {
    argv.insert(argv.end(), {"--cert", cert, "--key", key});
  }
  int output = -1;
  pid_ = Spawn(argv, &input_, &output);
  if (pid_ < 0) return;
  // port_ stays 0 when the spawn fails, which makes started() false.
  port_ = ReadPort(output);
}

HttpTestServer::~HttpTestServer() {
  StopChild(pid_, input_);
}

LinePeer::LinePeer(const std::string& logFolder, const Options& options) : log_(logFolder) {
  std::vector<std::string> argv = {
      "python3", ORVALO_NET_TEST_DIR "/line_peer.py", "--log", logFolder, "--lifetime", "300"};
  if (!options.cert.empty())
    argv.insert(argv.end(), {"--cert", options.cert, "--key", options.key});
  if (!options.send.empty()) argv.insert(argv.end(), {"--send", options.send});
  if (options.holdSeconds > 0)
    argv.insert(argv.end(), {"--hold", std::to_string(options.holdSeconds)});
  int output = -1;
  pid_ = Spawn(argv, &input_, &output);
  if (pid_ < 0) return;
  port_ = ReadPort(output);
}

LinePeer::~LinePeer() {
  StopChild(pid_, input_);
}

std::string LinePeer::Raw(int number) const {
  return ReadWhole(log_ + "/raw-" + std::to_string(number));
}

std::string LinePeer::Clear(int number) const {
  return ReadWhole(log_ + "/clear-" + std::to_string(number));
}

std::string HttpTestServer::Url(std::string_view path) const {
  return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_) +
         std::string(path);
}

bool MakeTestCertificates(const std::string& folder) {
  int input = -1, output = -1;
  int pid = Spawn({"bash", ORVALO_NET_TEST_DIR "/make_certs.sh", folder}, &input, &output);
  if (pid < 0) return false;
  // The script gets end of input at once. Its output is drained until end of file so it never
  // blocks on a full pipe before it is reaped.
  close(input);
  char buffer[256];
  while (read(output, buffer, sizeof buffer) > 0) {
  }
  close(output);
  int status = 0;
  waitpid(pid, &status, 0);
  // A nonzero exit or death by a signal gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string PatternBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // std::mt19937 is defined exactly by the standard, so a seed gives the same bytes on every
  // platform.
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

int OpenDescriptorCount() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
  }
  return count;
}

}  // namespace testing_support
