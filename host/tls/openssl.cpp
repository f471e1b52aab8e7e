// The TLS facility over OpenSSL, bound at run time with dlopen: no link to libssl, so the
// program starts without it. OpenSSL's headers give only the types of what we look up.
#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>

#include <cerrno>
#include <string>

#include "host/net/socket.h"
#include "host/tls/tls.h"

namespace host::tls {
namespace {

// Every entry point the facility calls, looked up by name.
struct EntryPoints {
  decltype(&::OPENSSL_init_ssl) initSsl = nullptr;
  decltype(&::TLS_client_method) clientMethod = nullptr;
  decltype(&::SSL_CTX_new) contextNew = nullptr;
  decltype(&::SSL_CTX_free) contextFree = nullptr;
  decltype(&::SSL_CTX_set_verify) contextSetVerify = nullptr;
  decltype(&::SSL_CTX_set_default_verify_paths) contextDefaultPaths = nullptr;
  decltype(&::SSL_new) sessionNew = nullptr;
  decltype(&::SSL_free) sessionFree = nullptr;
  decltype(&::SSL_set_fd) setFd = nullptr;
  decltype(&::SSL_ctrl) control = nullptr;
  decltype(&::SSL_set1_host) setHost = nullptr;
  decltype(&::SSL_connect) connect = nullptr;
  decltype(&::SSL_read) read = nullptr;
  decltype(&::SSL_peek) peek = nullptr;
  decltype(&::SSL_write) write = nullptr;
  decltype(&::SSL_get_error) getError = nullptr;
  decltype(&::SSL_pending) pending = nullptr;
  decltype(&::SSL_shutdown) shutdown = nullptr;
  decltype(&::ERR_clear_error) clearErrors = nullptr;
  decltype(&::ERR_peek_error) peekError = nullptr;
};

struct Binding {
  bool loaded = false;
  void* sslLibrary = nullptr;
  void* cryptoLibrary = nullptr;
  EntryPoints entry;
  std::vector<std::pair<std::string, std::string>> names;  // empty: the default list
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

const std::vector<std::pair<std::string, std::string>>& DefaultNames() {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"libssl.so.3", "libcrypto.so.3"},
      {"libssl.so.1.1", "libcrypto.so.1.1"},
      {"libssl.so", "libcrypto.so"},
  };
  return names;
}

template <typename Pointer>
bool LookUp(void* library, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(dlsym(library, name));
  return pointer != nullptr;
}

bool LookUpAll(Binding& binding) {
  EntryPoints& e = binding.entry;
  void* ssl = binding.sslLibrary;
  void* crypto = binding.cryptoLibrary;
  return LookUp(ssl, "OPENSSL_init_ssl", e.initSsl) &&
         LookUp(ssl, "TLS_client_method", e.clientMethod) &&
         LookUp(ssl, "SSL_CTX_new", e.contextNew) && LookUp(ssl, "SSL_CTX_free", e.contextFree) &&
         LookUp(ssl, "SSL_CTX_set_verify", e.contextSetVerify) &&
         LookUp(ssl, "SSL_CTX_set_default_verify_paths", e.contextDefaultPaths) &&
         LookUp(ssl, "SSL_new", e.sessionNew) && LookUp(ssl, "SSL_free", e.sessionFree) &&
         LookUp(ssl, "SSL_set_fd", e.setFd) && LookUp(ssl, "SSL_ctrl", e.control) &&
         LookUp(ssl, "SSL_set1_host", e.setHost) && LookUp(ssl, "SSL_connect", e.connect) &&
         LookUp(ssl, "SSL_read", e.read) && LookUp(ssl, "SSL_peek", e.peek) &&
         LookUp(ssl, "SSL_write", e.write) && LookUp(ssl, "SSL_get_error", e.getError) &&
         LookUp(ssl, "SSL_pending", e.pending) && LookUp(ssl, "SSL_shutdown", e.shutdown) &&
         LookUp(crypto, "ERR_clear_error", e.clearErrors) &&
         LookUp(crypto, "ERR_peek_error", e.peekError);
}

void CloseLibraries(Binding& binding) {
  if (binding.sslLibrary != nullptr) dlclose(binding.sslLibrary);
  if (binding.cryptoLibrary != nullptr) dlclose(binding.cryptoLibrary);
  binding.sslLibrary = nullptr;
  binding.cryptoLibrary = nullptr;
  binding.entry = EntryPoints{};
}

// The library writes to the socket with plain write(), which raises SIGPIPE on a
// connection the peer has closed; while it works, that signal is ignored.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

SSL* AsSession(void* handle) {
  return static_cast<SSL*>(handle);
}

}  // namespace

bool LibraryLoad() {
  Binding& binding = TheBinding();
  if (binding.loaded) return true;
  const auto& names = binding.names.empty() ? DefaultNames() : binding.names;
  for (const auto& [sslName, cryptoName] : names) {
    // The crypto library first: the ssl library needs it.
    binding.cryptoLibrary = dlopen(cryptoName.c_str(), RTLD_NOW | RTLD_LOCAL);
    binding.sslLibrary =
        binding.cryptoLibrary ? dlopen(sslName.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (binding.sslLibrary != nullptr && binding.cryptoLibrary != nullptr && LookUpAll(binding)) {
      binding.entry.initSsl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                            nullptr);
      binding.loaded = true;
      return true;
    }
    CloseLibraries(binding);
  }
  return false;
}

void LibraryUnload() {
  Binding& binding = TheBinding();
  // The library registers its own exit handler; unmapping it would leave that handler
  // pointing nowhere, so only our view of it is dropped.
  binding.loaded = false;
  binding.entry = EntryPoints{};
  binding.sslLibrary = nullptr;
  binding.cryptoLibrary = nullptr;
}

void SetLibraryNamesForTests(std::vector<std::pair<std::string, std::string>> names) {
  LibraryUnload();
  TheBinding().names = std::move(names);
}

Context::~Context() {
  const EntryPoints& e = TheBinding().entry;
  if (handle_ != nullptr && e.contextFree != nullptr) e.contextFree(static_cast<SSL_CTX*>(handle_));
}

bool Context::Create() {
  if (handle_ != nullptr) return true;
  if (!LibraryLoad()) return false;
  const EntryPoints& e = TheBinding().entry;
  SSL_CTX* context = e.contextNew(e.clientMethod());
  if (context == nullptr) return false;
  // The server's chain is checked against the system's trusted certificates.
  e.contextSetVerify(context, SSL_VERIFY_PEER, nullptr);
  if (e.contextDefaultPaths(context) != 1) {
    e.contextFree(context);
    return false;
  }
  handle_ = context;
  return true;
}

Session::~Session() {
  Close();
}

bool Session::Start(const Context& context, int32_t socket, std::string_view hostName) {
  Close();
  if (!context.IsReady() || !TheBinding().loaded) return false;
  if (hostName.empty() || hostName.find('\0') != std::string_view::npos) return false;
  const EntryPoints& e = TheBinding().entry;
  SSL* session = e.sessionNew(static_cast<SSL_CTX*>(context.handle()));
  if (session == nullptr) return false;
  handle_ = session;
  std::string name(hostName);
  if (e.setFd(session, socket) != 1) return false;
  // The certificate must belong to the host (a name or an address).
  if (e.setHost(session, name.c_str()) != 1) return false;
  // Server names are sent; addresses are not (a server name is never an address).
  if (!host::net::IsAddressLiteral(name) &&
      e.control(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, name.data()) != 1)
    return false;
  SigpipeIgnored guard;
  e.clearErrors();
  established_ = e.connect(session) > 0;
  return established_;
}

IoResult Session::Read(void* buffer, size_t size) {
  return Receive(buffer, size, false);
}

IoResult Session::Peek(void* buffer, size_t size) {
  return Receive(buffer, size, true);
}

IoResult Session::Receive(void* buffer, size_t size, bool peek) {
  const EntryPoints& e = TheBinding().entry;
  IoResult result;
  if (handle_ == nullptr || e.read == nullptr) {
    result.count = -1;
    result.error = kErrorSsl;
    return result;
  }
  SigpipeIgnored guard;
  e.clearErrors();
  errno = 0;
  int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  result.count =
      peek ? e.peek(AsSession(handle_), buffer, limit) : e.read(AsSession(handle_), buffer, limit);
  int systemError = errno;
  result.error = e.getError(AsSession(handle_), result.count);
  if ((result.error == kErrorSsl &&
       ERR_GET_REASON(e.peekError()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
      (result.error == kErrorSyscall && result.count == 0 && systemError == 0))
    result.error = kErrorEndWithoutAlert;
  return result;
}

IoResult Session::Write(const void* bytes, size_t length) {
  const EntryPoints& e = TheBinding().entry;
  IoResult result;
  if (handle_ == nullptr || e.write == nullptr) {
    result.count = -1;
    result.error = kErrorSsl;
    return result;
  }
  SigpipeIgnored guard;
  e.clearErrors();
  int limit = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
  result.count = e.write(AsSession(handle_), bytes, limit);
  result.error = e.getError(AsSession(handle_), result.count);
  return result;
}

int32_t Session::Pending() const {
  const EntryPoints& e = TheBinding().entry;
  if (handle_ == nullptr || e.pending == nullptr) return 0;
  return e.pending(AsSession(handle_));
}

void Session::Close() {
  if (handle_ == nullptr) return;
  const EntryPoints& e = TheBinding().entry;
  if (established_ && e.shutdown != nullptr) {
    SigpipeIgnored guard;
    e.clearErrors();
    e.shutdown(AsSession(handle_));
  }
  if (e.sessionFree != nullptr) e.sessionFree(AsSession(handle_));
  handle_ = nullptr;
  established_ = false;
}

}  // namespace host::tls
