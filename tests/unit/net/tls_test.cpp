// TLS against a loopback server whose certificates come from a test authority.
#include "host/tls/tls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/http.h"
#include "net/net.h"
#include "support/fixture.h"
#include "support/net_server.h"

namespace {

using testing_support::HttpTestServer;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Fixture for HTTPS tests. Each test starts from a reset state with freshly made certificates.
// SSL_CERT_FILE points at the test authority's ca.pem, and SSL_CERT_DIR points at a path under the
// certificate folder instead of the default directory.
class TlsTest : public testing::Test {
 protected:
  // The certificates must exist before ca.pem is named as the trust file. A fatal failure here
  // stops the test body from running.
  void SetUp() override {
    testing_support::ResetAll();
    ASSERT_TRUE(testing_support::MakeTestCertificates(certs_.path().string()));
    trust_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", Cert("ca.pem"));
    noDir_ = std::make_unique<ScopedEnv>("SSL_CERT_DIR", certs_.path().string() + "/none");
    root_.Write("hello.txt", "hello over tls\r\n");
  }
  // Clearing the library names after every test keeps the override to missing libraries in the
  // last test from reaching the next one.
  void TearDown() override {
    net::NetReset();
    host::tls::SetLibraryNamesForTests({});
  }

  std::string Cert(const char* name) const { return (certs_.path() / name).string(); }
  // Starts an HTTPS server over root_ with "<name>.pem" and "<name>.key", so "good" uses good.pem
  // and good.key. EXPECT rather than ASSERT, so the server is still returned when it fails to
  // start.
  std::unique_ptr<HttpTestServer> Serve(const std::string& name) {
    auto server = std::make_unique<HttpTestServer>(
        root_.path().string(), Cert((name + ".pem").c_str()), Cert((name + ".key").c_str()));
    EXPECT_TRUE(server->started());
    return server;
  }
  std::string Target(const char* name) const { return (work_.path() / name).string(); }

  // The environment overrides are declared after the folders, so they are destroyed before the
  // folders are removed.
  TempFolder certs_, root_, work_;
  std::unique_ptr<ScopedEnv> trust_, noDir_;
};

// Binary mode keeps "\r\n" intact, and the comparisons below depend on it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The same certificate has to satisfy both "localhost" and 127.0.0.1. The /record page echoes what
// the server saw, including any SNI line.
TEST_F(TlsTest, ATrustedServerIsReachedByNameAndByAddress) {
  auto server = Serve("good");
  EXPECT_TRUE(
      net::HttpDownload(server->Url("/data/hello.txt"), Target("a"), "t", "", {}).succeeded());
  EXPECT_EQ(ReadFile(Target("a")), "hello over tls\r\n");
  std::string byAddress = "https://127.0.0.1:" + std::to_string(server->port()) + "/data/hello.txt";
  EXPECT_TRUE(net::HttpDownload(byAddress, Target("b"), "t", "", {}).succeeded());
  EXPECT_EQ(ReadFile(Target("b")), "hello over tls\r\n");
  // The server name goes out in the handshake, an address does not.
  ASSERT_TRUE(net::HttpDownload(server->Url("/record"), Target("r"), "t", "", {}).succeeded());
  EXPECT_NE(ReadFile(Target("r")).find("SNI: localhost\r\n"), std::string::npos);
  std::string recordByAddress = "https://127.0.0.1:" + std::to_string(server->port()) + "/record";
  ASSERT_TRUE(net::HttpDownload(recordByAddress, Target("s"), "t", "", {}).succeeded());
  EXPECT_EQ(ReadFile(Target("s")).find("SNI:"), std::string::npos);
  // Redirects keep TLS.
  EXPECT_TRUE(
      net::HttpDownload(server->Url("/redirect?n=1&to=/data/hello.txt"), Target("c"), "t", "", {})
          .succeeded());
  EXPECT_EQ(ReadFile(Target("c")), "hello over tls\r\n");
  // Once every download has finished, no TLS session is left open.
  EXPECT_EQ(net::TlsSessionCount(), 0u);
}

// Each bad certificate must fail the handshake. The failure must not leak a descriptor and must
// not create the target file.
TEST_F(TlsTest, UntrustedExpiredAndMisnamedCertificatesAreRefused) {
  for (const char* name : {"untrusted", "expired", "wrong"}) {
    SCOPED_TRACE(name);
    auto server = Serve(name);
    int before = testing_support::OpenDescriptorCount();
    EXPECT_EQ(net::TlsConnect("localhost", static_cast<uint16_t>(server->port())), -1);
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
    // A refused server is a connection failure: nothing said, nothing stored.
    EXPECT_FALSE(
        net::HttpDownload(server->Url("/data/hello.txt"), Target(name), "t", "", {}).succeeded());
    EXPECT_FALSE(std::filesystem::exists(Target(name)));
  }
}

// Both requests are sent before either reply is read. The replies are read in reverse order, so
// each session must keep its own stream. Closing one session leaves the other active.
TEST_F(TlsTest, LinesThroughTheSessionsOfTwoConnections) {
  auto server = Serve("good");
  uint16_t port = static_cast<uint16_t>(server->port());
  int first = net::TlsConnect("localhost", port);
  ASSERT_GE(first, 0);
  EXPECT_TRUE(net::TlsActive(first));
  int second = net::TlsConnect("localhost", port);
  ASSERT_GE(second, 0);
  // The second session leaves the first one's connection in it.
  EXPECT_TRUE(net::TlsActive(first));
  EXPECT_TRUE(net::TlsActive(second));
  for (int socket : {first, second}) {
    EXPECT_TRUE(net::TcpSendLine(socket, "GET /data/hello.txt HTTP/1.1"));
    EXPECT_TRUE(net::TcpSendLine(socket, "Host: localhost"));
    EXPECT_TRUE(net::TcpSendLine(socket, ""));
  }
  for (int socket : {second, first}) {
    auto reader = net::LineReaderNew(socket);
    std::string line;
    ASSERT_TRUE(net::LineReaderReadLine(reader.get(), line, 10));
    EXPECT_EQ(line, "HTTP/1.1 200 OK");
  }
  net::TcpClose(first);
  EXPECT_FALSE(net::TlsActive(first));
  EXPECT_TRUE(net::TlsActive(second));
  net::TcpClose(second);
  EXPECT_EQ(net::TlsSessionCount(), 0u);
  // After both sessions close, the second socket reports no pending TLS data.
  EXPECT_FALSE(net::TlsPending(second));
}

// The HTTPS page redirects to a plain-http /record page. The cookie "k=v" must not follow the
// redirect: the request arrives but has no Cookie header.
TEST_F(TlsTest, TheCookieIsNotSentOverPlainHttpAfterHttps) {
  auto server = Serve("good");
  HttpTestServer plain(root_.path().string());
  ASSERT_TRUE(plain.started());
  std::string down = "http://localhost:" + std::to_string(plain.port()) + "/record";
  ASSERT_TRUE(
      net::HttpDownload(server->Url("/redirect?n=0&goto=" + down), Target("r"), "t", "k=v", {})
          .succeeded());
  EXPECT_NE(ReadFile(Target("r")).find("GET /record"), std::string::npos);
  EXPECT_EQ(ReadFile(Target("r")).find("Cookie"), std::string::npos);
}

// The 100000-byte file is fetched once without a length and once chunked, so each download has to
// end on the peer's close.
TEST_F(TlsTest, APeerThatEndsWithoutAClosingAlertEndsTheData) {
  // The test servers close their connections without TLS's closing alert, as many do.
  std::string big = testing_support::PatternBytes(100000, 5);
  root_.Write("big.bin", big);
  auto server = Serve("good");
  testing_support::LinePeer::Options options{Cert("good.pem"), Cert("good.key"), "", 1};
  std::string payload = (work_.path() / "payload").string();
  // The temporary stream closes at the end of this statement, so the payload is on disk before the
  // peer starts.
  std::ofstream(payload) << "linha\n";
  options.send = payload;
  testing_support::LinePeer peer((work_.path()).string(), options);
  ASSERT_TRUE(peer.started());
  auto run = testing_support::RunLines({
      "TRAZDAREDE \"" + server->Url("/data/big.bin?nolength=1") + "\" \"" + Target("n") +
          "\" \"0\" \"t\" \"\" r",
      "TRAZDAREDE \"" + server->Url("/data/big.bin?chunked=1") + "\" \"" + Target("c") +
          "\" \"0\" \"t\" \"\" s",
      "CONECTA SSL #1 \"localhost\" " + std::to_string(peer.port()),
      "LE #1 a",
      "LE #1 b",
      "CHECA e",
      "ESCREVE r s \" \" a \" [\" b \"] \" e",
  });
  EXPECT_EQ(run.code, 0);
  // The row joins r, s, a, b and e with the literal separators. So "00 linha [] 1" means both
  // downloads gave 0, the first read gave "linha", the second gave an empty line and e gave 1.
  EXPECT_EQ(run.rows[0], "00 linha [] 1");
  for (const std::string& row : run.rows) EXPECT_EQ(row.find("Erro SSL"), std::string::npos);
  EXPECT_EQ(ReadFile(Target("n")), big);
  EXPECT_EQ(ReadFile(Target("c")), big);
}

// After naming missing libraries, NetReset makes the net layer start over. TLS connections and
// HTTPS downloads then fail, while plain HTTP still serves the file.
TEST_F(TlsTest, WithoutTheLibraryTlsFailsAndPlainConnectionsWork) {
  host::tls::SetLibraryNamesForTests({{"libnot-there-ssl.so", "libnot-there-crypto.so"}});
  net::NetReset();
  auto tlsServer = Serve("good");
  EXPECT_EQ(net::TlsConnect("localhost", static_cast<uint16_t>(tlsServer->port())), -1);
  EXPECT_FALSE(
      net::HttpDownload(tlsServer->Url("/data/hello.txt"), Target("t"), "t", "", {}).succeeded());
  HttpTestServer plain(root_.path().string());
  ASSERT_TRUE(plain.started());
  EXPECT_TRUE(
      net::HttpDownload(plain.Url("/data/hello.txt"), Target("p"), "t", "", {}).succeeded());
  EXPECT_EQ(ReadFile(Target("p")), "hello over tls\r\n");
}

}  // namespace
