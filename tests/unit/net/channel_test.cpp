// Network channels in scripts against line peers on loopback: TLS kept per channel,
// readiness per channel with bounded waits, and long lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "net/net.h"
#include "support/fixture.h"
#include "support/net_server.h"

namespace {

using testing_support::HttpTestServer;
using testing_support::LinePeer;
using testing_support::RunLines;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

class ChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::MakeTestCertificates(certs_.path().string()));
    trust_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", Cert("ca.pem"));
    noDir_ = std::make_unique<ScopedEnv>("SSL_CERT_DIR", certs_.path().string() + "/none");
  }
  void TearDown() override { net::NetReset(); }

  std::string Cert(const char* name) const { return (certs_.path() / name).string(); }
  LinePeer::Options Tls() const { return {Cert("good.pem"), Cert("good.key"), "", 0}; }
  std::string Folder(const char* name) const {
    std::filesystem::create_directories(work_.path() / name);
    return (work_.path() / name).string();
  }
  std::string Payload(const std::string& bytes) const {
    std::string path = (work_.path() / "payload").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  TempFolder certs_, work_, root_;
  std::unique_ptr<ScopedEnv> trust_, noDir_;
};

// The screen's rows that hold something, for messages.
std::string Shown(const testing_support::ProgramRun& run) {
  std::string shown;
  for (const std::string& row : run.rows)
    if (!row.empty()) shown += row.substr(0, 80) + "\n";
  return shown;
}

// What a peer could read from connection number, once it holds expected (a script's last
// lines may reach it a little after the script ended) or five seconds have passed.
std::string Settled(const LinePeer& peer, int number, const std::string& expected) {
  std::string seen;
  for (int i = 0; i < 100; ++i) {
    seen = peer.Clear(number);
    if (seen == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return seen;
}

TEST_F(ChannelTest, EveryTlsChannelKeepsItsOwnSession) {
  LinePeer peer(Folder("peer"), Tls());
  ASSERT_TRUE(peer.started());
  root_.Write("hello.txt", "ola\r\n");
  HttpTestServer web(root_.path().string(), Cert("good.pem"), Cert("good.key"));
  ASSERT_TRUE(web.started());
  std::string port = std::to_string(peer.port());
  // A second TLS channel, and a TLS download, while the first channel is open: each
  // channel's lines still go out through its own session.
  auto run = RunLines({
      "CONECTA SSL #1 \"localhost\" " + port,
      "CONECTA SSL #2 \"localhost\" " + port,
      "ESCREVE #1 \"segredo um\"",
      "CHECA a",
      "ESCREVE #2 \"segredo dois\"",
      "CHECA b",
      "TRAZDAREDE \"" + web.Url("/data/hello.txt") + "\" \"" + (work_.path() / "h.txt").string() +
          "\" \"0\" \"t\" \"\" r",
      "ESCREVE #1 \"segredo tres\"",
      "CHECA c",
      "ESCREVE a b r c",
  });
  EXPECT_EQ(run.code, 0) << "line " << run.line << "\n" << Shown(run);
  EXPECT_EQ(run.rows[0], "1101");
  EXPECT_EQ(Settled(peer, 1, "segredo um\r\nsegredo tres\r\n"), "segredo um\r\nsegredo tres\r\n");
  EXPECT_EQ(Settled(peer, 2, "segredo dois\r\n"), "segredo dois\r\n");
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(peer.Raw(number).find("segredo"), std::string::npos);
  }
}

TEST_F(ChannelTest, ReadinessIsPerChannelAndLeKeepsItsLimit) {
  // The TLS peer's first record holds two lines: after the first is read, the rest
  // waits inside that channel's session, which says nothing about any other channel.
  LinePeer::Options tls = Tls();
  tls.send = Payload("um\n" + std::string(8000, 'x') + "\n");
  LinePeer talker(Folder("talker"), tls);
  LinePeer::Options quiet;
  quiet.holdSeconds = 25;
  LinePeer silent(Folder("silent"), quiet);
  ASSERT_TRUE(talker.started());
  ASSERT_TRUE(silent.started());
  // Pauses take no real time, so LE's 30 seconds of silence pass in its readiness waits.
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  auto start = std::chrono::steady_clock::now();
  auto run = RunLines({
      "CONECTA #2 \"127.0.0.1\" " + std::to_string(silent.port()),
      "CONECTA SSL #1 \"localhost\" " + std::to_string(talker.port()),
      "LE #1 a",
      "CHECA e",
      "OBSERVA #2 o",
      "LE #2 b",
      "CHECA f",
      "LE #1 c",
      "CHECA g",
      "SEJA n TAMANHO c",
      "ESCREVE a e \" \" o \" [\" b \"] \" f \" \" g \" \" n",
  });
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.code, 0) << "line " << run.line << "\n" << Shown(run);
  EXPECT_EQ(run.rows[0], "um0 0 [] 1 0 8000");
  // The silent peer hangs up after 25 seconds; LE gave up long before.
  EXPECT_LT(seconds, 20.0);
}

TEST_F(ChannelTest, LongLinesComeWholeAndTooLongOnesAreSkipped) {
  std::string payload = std::string(1500000, 'a') + "\r\nfim\n" +
                        std::string((64 << 20) + 10, 'b') + "\r\ndepois\n" +
                        std::string(64 << 20, 'c') + "\n";
  LinePeer::Options options;
  options.send = Payload(payload);
  payload.clear();
  LinePeer peer(Folder("peer"), options);
  ASSERT_TRUE(peer.started());
  auto run = RunLines({
      "CONECTA #1 \"127.0.0.1\" " + std::to_string(peer.port()),
      "LE #1 a",
      "CHECA e",
      "SEJA m TAMANHO a",
      "LE #1 b",
      "CHECA f",
      "LE #1 c",
      "CHECA g",
      "SEJA n TAMANHO c",
      "LE #1 d",
      "CHECA h",
      "LE #1 k",
      "CHECA i",
      "SEJA p TAMANHO k",
      "ESCREVE m \" \" e \" \" b \" \" f \" \" n \" \" g \" \" d \" \" h \" \" p \" \" i",
  });
  EXPECT_EQ(run.code, 0) << "line " << run.line << "\n" << Shown(run);
  EXPECT_EQ(run.rows[0], "1500000 0 fim 0 0 234 depois 0 67108864 0");
}

}  // namespace
