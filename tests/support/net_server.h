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

// Makes the test authority and certificates of tests/net/make_certs.sh in folder;
// false when the openssl command is missing or fails.
bool MakeTestCertificates(const std::string& folder);

// Bytes that look like nothing in particular, the same for the same seed.
std::string PatternBytes(size_t size, unsigned seed);

// The number of open descriptors of this process.
int OpenDescriptorCount();

}  // namespace testing_support
