// Test servers on 127.0.0.1: the fault-injecting HTTP server (plain or TLS) of
// tests/net, and a test certificate authority made with the openssl command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Runs tests/net/http_server.py until the object goes; the port is known once built.
class HttpTestServer {
 public:
  // root: the folder /data/ serves. cert and key: PEM files for TLS (empty: plain).
  explicit HttpTestServer(const std::string& root, const std::string& cert = "",
                          const std::string& key = "");
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path, or "https://localhost:PORT" + path with TLS.
  std::string Url(std::string_view path) const;

 private:
  int pid_ = -1;
  int input_ = -1;  // the server's standard input: closing it ends the server
  int port_ = 0;
  bool tls_ = false;
};

// Runs tests/net/line_peer.py until the object goes: a line peer, plain or TLS, that
// records in a folder what each connection brings.
class LinePeer {
 public:
  struct Options {
    std::string cert, key;   // PEM files for TLS (empty: plain)
    std::string send;        // a file whose bytes go to each connection once it is up
    double holdSeconds = 0;  // each connection is closed this long after it came (0: never)
  };
  LinePeer(const std::string& logFolder, const Options& options);
  ~LinePeer();
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // The bytes connection number (from 1) brought: as they came over the socket, and as
  // the peer could read them (decrypted with TLS).
  std::string Raw(int number) const;
  std::string Clear(int number) const;

 private:
  std::string log_;
  int pid_ = -1;
  int input_ = -1;
  int port_ = 0;
};

// Makes the test authority and certificates of tests/net/make_certs.sh in folder;
// false when the openssl command is missing or fails.
bool MakeTestCertificates(const std::string& folder);

// Bytes that look like nothing in particular, the same for the same seed.
std::string PatternBytes(size_t size, unsigned seed);

// The number of open descriptors of this process.
int OpenDescriptorCount();

}  // namespace testing_support
