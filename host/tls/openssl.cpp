// The TLS facility over OpenSSL, bound at run time: no link to libssl, so the
// program starts without it. OpenSSL's headers give only the types of what we look up.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <type_traits>

#include "host/net/socket.h"
#include "host/system/shared_library.h"
#include "host/tls/tls.h"

namespace host::tls {
namespace {

// Every entry point the facility calls, looked up by name: each pointer named as its
// function, its type checked against OpenSSL's headers.
struct EntryPoints {
#define ORVALO_SYM(result, name, parameters)                              \
  static_assert(std::is_same_v<result(*) parameters, decltype(&::name)>); \
  result(*name) parameters = nullptr;
#define ORVALO_CRYPTO_SYM ORVALO_SYM
#include "host/tls/openssl_symbols.h"
#undef ORVALO_CRYPTO_SYM
#undef ORVALO_SYM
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

bool LookUpAll(Binding& binding) {
  EntryPoints& e = binding.entry;
  host::system::SymbolBinder ssl(binding.sslLibrary);
  host::system::SymbolBinder crypto(binding.cryptoLibrary);
#define ORVALO_SYM(result, name, parameters) ssl.Bind(#name, e.name);
#define ORVALO_CRYPTO_SYM(result, name, parameters) crypto.Bind(#name, e.name);
#include "host/tls/openssl_symbols.h"
#undef ORVALO_CRYPTO_SYM
#undef ORVALO_SYM
  return ssl.Complete() && crypto.Complete();
}

void CloseLibraries(Binding& binding) {
  host::system::CloseSharedLibrary(binding.sslLibrary);
  host::system::CloseSharedLibrary(binding.cryptoLibrary);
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
    binding.cryptoLibrary = host::system::OpenSharedLibrary({cryptoName.c_str()});
    binding.sslLibrary =
        binding.cryptoLibrary ? host::system::OpenSharedLibrary({sslName.c_str()}) : nullptr;
    if (binding.sslLibrary != nullptr && binding.cryptoLibrary != nullptr && LookUpAll(binding)) {
      binding.entry.OPENSSL_init_ssl(
          OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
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
  if (handle_ != nullptr && e.SSL_CTX_free != nullptr)
    e.SSL_CTX_free(static_cast<SSL_CTX*>(handle_));
}

bool Context::Create() {
  if (handle_ != nullptr) return true;
  if (!LibraryLoad()) return false;
  const EntryPoints& e = TheBinding().entry;
  SSL_CTX* context = e.SSL_CTX_new(e.TLS_client_method());
  if (context == nullptr) return false;
  // The server's chain is checked against the system's trusted certificates.
  e.SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (e.SSL_CTX_set_default_verify_paths(context) != 1) {
    e.SSL_CTX_free(context);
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
  SSL* session = e.SSL_new(static_cast<SSL_CTX*>(context.handle()));
  if (session == nullptr) return false;
  handle_ = session;
  std::string name(hostName);
  if (e.SSL_set_fd(session, socket) != 1) return false;
  // The certificate must belong to the host (a name or an address).
  if (e.SSL_set1_host(session, name.c_str()) != 1) return false;
  // Server names are sent; addresses are not (a server name is never an address).
  if (!host::net::IsAddressLiteral(name) && e.SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME,
                                                       TLSEXT_NAMETYPE_host_name, name.data()) != 1)
    return false;
  SigpipeIgnored guard;
  e.ERR_clear_error();
  established_ = e.SSL_connect(session) > 0;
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
  if (handle_ == nullptr || e.SSL_read == nullptr) {
    result.count = -1;
    result.error = kErrorSsl;
    return result;
  }
  SigpipeIgnored guard;
  e.ERR_clear_error();
  errno = 0;
  int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  result.count = peek ? e.SSL_peek(AsSession(handle_), buffer, limit)
                      : e.SSL_read(AsSession(handle_), buffer, limit);
  int systemError = errno;
  result.error = e.SSL_get_error(AsSession(handle_), result.count);
  if ((result.error == kErrorSsl &&
       ERR_GET_REASON(e.ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
      (result.error == kErrorSyscall && result.count == 0 && systemError == 0))
    result.error = kErrorEndWithoutAlert;
  return result;
}

IoResult Session::Write(const void* bytes, size_t length) {
  const EntryPoints& e = TheBinding().entry;
  IoResult result;
  if (handle_ == nullptr || e.SSL_write == nullptr) {
    result.count = -1;
    result.error = kErrorSsl;
    return result;
  }
  SigpipeIgnored guard;
  e.ERR_clear_error();
  int limit = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
  result.count = e.SSL_write(AsSession(handle_), bytes, limit);
  result.error = e.SSL_get_error(AsSession(handle_), result.count);
  return result;
}

int32_t Session::Pending() const {
  const EntryPoints& e = TheBinding().entry;
  if (handle_ == nullptr || e.SSL_pending == nullptr) return 0;
  return e.SSL_pending(AsSession(handle_));
}

void Session::Close() {
  if (handle_ == nullptr) return;
  const EntryPoints& e = TheBinding().entry;
  if (established_ && e.SSL_shutdown != nullptr) {
    SigpipeIgnored guard;
    e.ERR_clear_error();
    e.SSL_shutdown(AsSession(handle_));
  }
  if (e.SSL_free != nullptr) e.SSL_free(AsSession(handle_));
  handle_ = nullptr;
  established_ = false;
}

}  // namespace host::tls
