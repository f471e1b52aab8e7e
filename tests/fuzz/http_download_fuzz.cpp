// Fuzz target: whole answers of an HTTP server, through the download and the page
// fetch as they read them from a socket.  A server thread on 127.0.0.1 answers every
// request with the input and closes.  The first byte picks the file already there (none,
// 10 or 5000 bytes, so the download resumes) and the click.  Addresses in the input lose
// their "//", so a redirect stays on this server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz_support.h"
#include "interpreter/cmd_network.h"
#include "interpreter/main/life_cycle.h"
#include "net/http.h"
#include "net/net.h"

namespace {

class AnswerServer {
 public:
  AnswerServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~AnswerServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  void SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      // The request is read up to its blank line (or a while), then answered.
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) break;
        ssize_t count = recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        request.append(buffer, static_cast<size_t>(count));
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answer_;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        ssize_t count = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += static_cast<size_t>(count);
      }
      close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string answer_;
  std::thread thread_;
};

std::string WithoutSchemes(std::string_view text) {
  std::string out(text);
  for (size_t at = out.find("://"); at != std::string::npos; at = out.find("://", at))
    out.replace(at, 3, ":/");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = [] {
    fuzz_support::PrepareHeadless();
    interpreter::ResetModules();
    return true;
  }();
  (void)initialised;
  static AnswerServer server;
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvalo-fuzz-http-" + std::to_string(getpid()));
  if (size < 1 || size > 1 << 16) return 0;
  std::filesystem::create_directories(folder);
  std::string file = (folder / "baixado.bin").string();
  std::string page = (folder / "pagina.txt").string();
  std::filesystem::remove(file);
  size_t existing = data[0] % 3 == 0 ? 0 : data[0] % 3 == 1 ? 10 : 5000;
  if (existing > 0) {
    std::ofstream out(file, std::ios::binary);
    out << std::string(existing, 'p');
  }
  server.SetAnswer(
      WithoutSchemes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
  std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/a/b.mp3";
  screen::ScreenRun([&] {
    interpreter::DownloadSpeaking(address, file, (data[0] & 4) != 0, "Fuzz/1.0", "c=1");
    net::HttpFetchPage(address, page, "Fuzz/1.0", "", {});
  });
  net::NetReset();
  return 0;
}
