// The network commands of scripts, against loopback servers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/state.h"
#include "net/net.h"
#include "support/cases.h"
#include "support/fixture.h"
#include "support/net_server.h"

namespace interpreter {
namespace {

using testing_support::HttpTestServer;
using testing_support::RunLines;
using testing_support::TempFolder;

// Copies the first count rows so that a vector comparison shows every differing row in one failure
// message.
std::vector<std::string> Rows(const testing_support::ProgramRun& run, size_t count) {
  return std::vector<std::string>(run.rows.begin(),
                                  run.rows.begin() + static_cast<ptrdiff_t>(count));
}

// A loopback listener that never accepts: a port that takes connections but says nothing.
struct Listener {
  // Binding loopback with port 0 lets the kernel choose a free port, which getsockname reads back.
  // Because listen leaves connections queued and nothing ever accepts them, clients connect but
  // never get an answer.
  int socket = -1;
  int port = 0;
  Listener() {
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socket, 4);
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(socket); }
  // poll with a zero timeout returns at once. POLLIN on a listening socket means a connection is
  // waiting in its queue.
  bool HasPendingConnection() const {
    pollfd entry{socket, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }
};

class NetworkCommandTest : public testing::Test {
 protected:
  // hello.txt lives under root_, which HttpTestServer serves, while work_ becomes the current
  // folder so downloaded files land there. TearDown calls NetReset so connection state, such as a
  // pending SSL request, does not carry into the next test.
  void SetUp() override {
    root_.Write("hello.txt", "linha um\r\nlinha dois\r\n");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    net::NetReset();
  }
  TempFolder root_, work_;
  std::filesystem::path old_;
};

// The first LE reads the status line with CHECA 0. The seven reads in REPETE consume the rest of
// the answer, so the read after them finds the connection ended, with CHECA 1 and an empty x.
// After FECHA, OBSERVA gives 0.
TEST_F(NetworkCommandTest, ConectaEscreveAndLeReadAnAnswerLineByLine) {
  HttpTestServer server(root_.path().string());
  ASSERT_TRUE(server.started());
  std::string port = std::to_string(server.port());
  auto run = RunLines({
      "CONECTA #1 \"127.0.0.1\" " + port,
      "IP REMOTO #1 r",
      "ESCREVE r",
      "ESCREVE #1 \"GET /data/hello.txt HTTP/1.1\"",
      "CHECA e",
      "ESCREVE #1 \"Host: 127.0.0.1\"",
      "ESCREVE #1",
      "ESCREVE \"envio \" e",
      "LE #1 x",
      "CHECA c",
      "ESCREVE c \" \" x",
      "REPETE i 7",
      "LE #1 x",
      "FIM REPETE",
      "LE #1 x",
      "CHECA c",
      "ESCREVE c \" [\" x \"]\"",
      "FECHA #1",
      "OBSERVA #1 o",
      "ESCREVE \"observa \" o",
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Rows(run, 5), (std::vector<std::string>{"127.0.0.1", "envio 1", "0 HTTP/1.1 200 OK",
                                                    "1 []", "observa 0"}));
}

// The probe's listener closes when the block ends, leaving its port free for SERVE.
TEST_F(NetworkCommandTest, ServeAcceptsOneClient) {
  // A free port: taken and let go.
  int port = 0;
  {
    Listener probe;
    port = probe.port;
  }
  // The client retries up to 200 times, 50 ms apart, until SERVE is listening. It sends one line
  // and then waits for the script's answer before closing.
  std::thread client([port] {
    for (int attempt = 0; attempt < 200; ++attempt) {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(port));
      if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char hello[] = "ola servidor\r\n";
        send(s, hello, sizeof hello - 1, 0);
        char buffer[64] = {};
        recv(s, buffer, sizeof buffer - 1, 0);
        close(s);
        return;
      }
      close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  auto run = RunLines({
      "SERVE #2 " + std::to_string(port),
      "LE #2 x",
      "ESCREVE x",
      "ESCREVE #2 \"resposta\"",
      "IP LOCAL #2 l",
      "ESCREVE l",
      "FECHA #2",
  });
  // The thread is joined before the checks, so it never outlives the test.
  client.join();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Rows(run, 2), (std::vector<std::string>{"ola servidor", "127.0.0.1"}));
}

// Closing the listening socket makes its port refuse connections. A fresh unbound socket then
// takes its place, so the destructor closes a valid descriptor instead of the old number again.
TEST_F(NetworkCommandTest, ConnectionFailuresQuietAndSpoken) {
  Listener closedPort;
  std::string port = std::to_string(closedPort.port);
  close(closedPort.socket);
  closedPort.socket = socket(AF_INET, SOCK_STREAM, 0);
  struct Case {
    std::string line;
    int code;
    std::string screen;  // first row
  };
  const Case cases[] = {
      {"CONECTA #2 \"no-such-host.invalid\" 80 &", 0, "1"},
      {"CONECTA #2 \"127.0.0.1\" " + port + " &", 0, "1"},
      {"CONECTA #2 \"127.0.0.1\" \"oitenta\" &", 0, "2"},
      {"CONECTA #2 &", 0, "1"},
      {"CONECTA #2 \"no-such-host.invalid\" 80", 1, "Erro de conexao"},
      {"CONECTA #2 \"127.0.0.1\" \"oitenta\"", 1, "Erro na porta TCP/IP"},
      {"SERVE #2 \"porta\"", 1, "Erro na porta TCP/IP"},
      {"SERVE #2", 1, "Erro de conexao"},
  };
  // With &, the status CHECA reads is the first row. Without it, the first row holds the error
  // message and the code is 1.
  testing_support::ForEachCase(cases, &Case::line, [&](const Case& c) {
    auto run = RunLines({c.line, "CHECA s", "ESCREVE s"});
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.rows[0], c.screen);
  });
}

// Here a = 1 because the TLS attempt fails, and b = 1 because the request carries over to the
// plain #2. FECHA #2 closes a channel that never connected, so c is still 1. FECHA #3 closes a
// real connection, which clears the request, so d = 0.
TEST_F(NetworkCommandTest, SslStaysRequestedUntilAConnectionIsClosed) {
  HttpTestServer server(root_.path().string());
  ASSERT_TRUE(server.started());
  std::string port = std::to_string(server.port());
  // The plain server hangs up on a handshake, so a connection tried with TLS fails; only
  // closing a connection (not a channel that never connected) clears the request.
  auto run = RunLines({
      "CONECTA #3 \"127.0.0.1\" " + port,
      "CONECTA SSL #1 \"127.0.0.1\" " + port + " &",
      "CHECA a",
      "CONECTA #2 \"127.0.0.1\" " + port + " &",
      "CHECA b",
      "FECHA #2",
      "CONECTA #4 \"127.0.0.1\" " + port + " &",
      "CHECA c",
      "FECHA #3",
      "CONECTA #5 \"127.0.0.1\" " + port + " &",
      "CHECA d",
      "ESCREVE a b c d",
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "1110");
}

// OBSERVA gives 0 for an unopened channel and for the keyboard. HTTP percent-encodes space, & and
// "/" and each byte above 0x7F as %XX, keeping "-._~". The unknown INTERNET action then ends the
// run with code 1 after "ok".
TEST_F(NetworkCommandTest, ObservaHttpAndInternet) {
  auto run = RunLines({
      "OBSERVA #3 x",
      "ESCREVE x",
      "OBSERVA TECLADO y",
      "ESCREVE y",
      "SEJA z \"a b&c\"",
      "HTTP z",
      "ESCREVE z",
      "SEJA w \"-._~\xE9/\"",
      "HTTP w",
      "ESCREVE w",
      "INTERNET INICIA",
      "INTERNET termina",
      "ESCREVE \"ok\"",
      "INTERNET OUTRA",
  });
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Rows(run, 5), (std::vector<std::string>{"0", "0", "a%20b%26c", "-._~%E9%2F", "ok"}));
}

// The silent listener never sees a connection, the run fails, and no file is left. With the real
// server, the file gets the exact bytes served and r becomes "0". A 404 ends the run with R at "1"
// and ioStatus 1. With one argument fewer, r fills the cookie place, and the download fails
// without leaving h.txt.
TEST_F(NetworkCommandTest, TrazDaRede) {
  HttpTestServer server(root_.path().string());
  ASSERT_TRUE(server.started());
  Listener silent;
  std::string quietAddress = "\"http://127.0.0.1:" + std::to_string(silent.port) + "/x\"";
  auto run = RunLines({"TRAZDAREDE " + quietAddress + " \"f.txt\" \"2\" \"ua\" \"\" r"});
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(silent.HasPendingConnection());
  EXPECT_FALSE(std::filesystem::exists("f.txt"));

  std::string address = "\"" + server.Url("/data/hello.txt") + "\"";
  run = RunLines({"TRAZDAREDE " + address + " \"f.txt\" \"0\" \"ua\" \"\" r", "ESCREVE r"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "0");
  std::ifstream in("f.txt", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "linha um\r\nlinha dois\r\n");

  // A failed download ends the script with the variable "1" and ioStatus 1.
  run = RunLines({"SEJA r \"x\"", "TRAZDAREDE \"" + server.Url("/status/404") +
                                      "\" \"g.txt\" \"0\" \"ua\" \"\" r"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.rows[0], "Erro http404: P\xE1gina n\xE3o encontrada.");
  EXPECT_EQ(State().variables['R'], "1");
  EXPECT_EQ(State().ioStatus, 1);
  // Without the cookie the variable is read as the cookie and none is left.
  run = RunLines({"TRAZDAREDE " + address + " \"h.txt\" \"0\" \"ua\" r"});
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(std::filesystem::exists("h.txt"));
}

// IP fails on a channel with no connection, and also for an action other than REMOTO or LOCAL.
TEST_F(NetworkCommandTest, IpNeedsAConnection) {
  auto run = RunLines({"IP REMOTO #1 x"});
  EXPECT_EQ(run.code, 1);
  run = RunLines({"IP ALGUM #1 x"});
  EXPECT_EQ(run.code, 1);
}

// SSL_CERT_FILE makes ca.pem the trust root, so the good certificate for localhost verifies.
// ATIVASSL upgrades the plain connection #1, while CONECTA SSL uses TLS from the start; both read
// the server's "HTTP/1.1 200 OK" status line.
TEST_F(NetworkCommandTest, AtivaSslFollowsTheNewConnection) {
  TempFolder certs;
  ASSERT_TRUE(testing_support::MakeTestCertificates(certs.path().string()));
  testing_support::ScopedEnv trust("SSL_CERT_FILE", (certs.path() / "ca.pem").string());
  HttpTestServer server(root_.path().string(), (certs.path() / "good.pem").string(),
                        (certs.path() / "good.key").string());
  ASSERT_TRUE(server.started());
  std::string port = std::to_string(server.port());
  auto run = RunLines({
      "CONECTA #1 \"localhost\" " + port,
      "ATIVASSL #1",
      "ESCREVE #1 \"GET /data/hello.txt HTTP/1.1\"",
      "ESCREVE #1 \"Host: localhost\"",
      "ESCREVE #1",
      "LE #1 x",
      "ESCREVE x",
      "FECHA #1",
      "CONECTA SSL #2 \"localhost\" " + port,
      "ESCREVE #2 \"GET /data/hello.txt HTTP/1.0\"",
      "ESCREVE #2",
      "LE #2 y",
      "ESCREVE y",
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Rows(run, 2), (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"}));
}

}  // namespace
}  // namespace interpreter
