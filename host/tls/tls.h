// Client TLS over a connected socket, through OpenSSL loaded at run time.
//
// The library is looked for the first time a context is made (libssl.so.3 and
// libcrypto.so.3, then the older names); the program starts and plain sockets work
// without it. A context verifies servers against the system's trusted certificates
// (honouring SSL_CERT_FILE and SSL_CERT_DIR) and a session checks the certificate
// against the host name it was given and sends that name (SNI).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::tls {

// The library's error codes, by their numbers (SSL_get_error).
constexpr int kErrorNone = 0;
constexpr int kErrorSsl = 1;
constexpr int kErrorWantRead = 2;
constexpr int kErrorWantWrite = 3;
constexpr int kErrorSyscall = 5;
constexpr int kErrorZeroReturn = 6;
// Ours: the peer closed the connection without the closing alert (OpenSSL 3 reports it as
// kErrorSsl with reason SSL_R_UNEXPECTED_EOF_WHILE_READING, older versions as
// kErrorSyscall with no system error). Whether that ends the data is the caller's call.
constexpr int kErrorEndWithoutAlert = 100;

// True when the library is (now) loaded; a failed load is tried again next time.
bool LibraryLoad();
// Forgets the library's entry points. The files stay mapped: the library pins itself
// and runs its own clean-up at process exit.
void LibraryUnload();

// Tests name the files to try instead of the system's (pairs of ssl and crypto library);
// an empty list restores the default names. Unloads first.
void SetLibraryNamesForTests(std::vector<std::pair<std::string, std::string>> names);

// The client context: the version-flexible client method, verifying the server.
class Context {
 public:
  Context() = default;
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // False (and nothing made) when the library is missing or refuses.
  bool Create();
  bool IsReady() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;  // SSL_CTX
};

// The result of one read or write: the library's count and its error code for it.
struct IoResult {
  int32_t count = 0;
  int error = kErrorNone;
};

// One session on a connected socket.
class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Makes the session from the context, attaches it to the socket, names the host (sent
  // as the server name unless it is an address, and checked against the certificate) and
  // runs the client handshake. True when the handshake succeeded.
  bool Start(const Context& context, int32_t socket, std::string_view hostName);
  bool IsOpen() const { return handle_ != nullptr; }

  IoResult Read(void* buffer, size_t size);
  // As Read, leaving the bytes to be read again.
  IoResult Peek(void* buffer, size_t size);
  IoResult Write(const void* bytes, size_t length);
  // Decrypted bytes held and not yet read.
  int32_t Pending() const;
  // Sends the closing alert (once) and frees the session.
  void Close();

 private:
  IoResult Receive(void* buffer, size_t size, bool peek);

  void* handle_ = nullptr;    // SSL
  bool established_ = false;  // the handshake succeeded: a closing alert is due
};

}  // namespace host::tls
