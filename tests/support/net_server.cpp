// Test servers for the network tests, started as child processes.
#include "support/net_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

int Spawn(const std::vector<std::string>& argv, int* input, int* output) {
  int in[2], out[2];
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
  int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (result != 0) {
    close(in[1]);
    close(out[0]);
    return -1;
  }
  *input = in[1];
  *output = out[0];
  return pid;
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
  std::string line;
  char c;
  while (read(output, &c, 1) == 1 && c != '\n') line += c;
  close(output);
  port_ = std::atoi(line.c_str());
}

HttpTestServer::~HttpTestServer() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string HttpTestServer::Url(std::string_view path) const {
  return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_) +
         std::string(path);
}

bool MakeTestCertificates(const std::string& folder) {
  int input = -1, output = -1;
  int pid = Spawn({"bash", ORVALO_NET_TEST_DIR "/make_certs.sh", folder}, &input, &output);
  if (pid < 0) return false;
  close(input);
  char buffer[256];
  while (read(output, buffer, sizeof buffer) > 0) {
  }
  close(output);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string PatternBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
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
