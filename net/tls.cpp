// The TLS layer: one client context, one session for the whole program, and the read
// and write loops with their wait codes.
#include "host/tls/tls.h"

#include "base/bytes.h"
#include "host/net/socket.h"
#include "net/net.h"
#include "net/net_state.h"
#include "screen/screen.h"

namespace net {
namespace {

// A server that accepts the connection and then says nothing must not hold the program
// for ever in the handshake, which cannot keep the window alive.
constexpr int32_t kHandshakeLimitMs = 30000;

}  // namespace

void TlsInit() {
  NetState& state = State();
  if (state.tlsInitialised) return;
  // Set even when the library is missing: the context then stays empty for the run.
  state.tlsInitialised = true;
  auto context = std::make_unique<host::tls::Context>();
  if (context->Create()) state.context = std::move(context);
}

int32_t TlsConnect(std::string_view host, uint16_t port) {
  TlsInit();
  int32_t socket = TcpConnect(host, port);
  if (socket < 0) return -1;
  if (!TlsStart(socket, host)) {
    host::net::Close(socket);
    return -1;
  }
  return socket;
}

bool TlsStart(int32_t socket, std::string_view host) {
  NetState& state = State();
  // One session only: a session still open is shut down cleanly before the next; its
  // connection stays open but is no longer routed through TLS.
  TlsStop();
  if (state.context == nullptr) return false;
  auto session = std::make_unique<host::tls::Session>();
  host::net::SetIoTimeout(socket, kHandshakeLimitMs);
  bool ok = session->Start(*state.context, socket, host);
  host::net::SetIoTimeout(socket, 0);
  state.session = std::move(session);
  if (ok) state.tlsSocket = socket;
  state.tlsActive = ok;
  if (!ok) state.session.reset();
  return ok;
}

void TlsStop() {
  NetState& state = State();
  if (state.session != nullptr) state.session->Close();
  state.session.reset();
  state.tlsSocket = -1;
  state.tlsActive = false;
}

int32_t TlsRead(void* buffer, size_t size) {
  NetState& state = State();
  while (true) {
    if (state.session == nullptr) return -1;
    host::tls::IoResult result = state.session->Read(buffer, size);
    switch (result.error) {
      case host::tls::kErrorNone:
        return result.count;
      case host::tls::kErrorWantRead:
        screen::PauseMs(100);
        continue;
      case host::tls::kErrorWantWrite:
        screen::PauseMs(100);
        return result.count;
      case host::tls::kErrorSyscall:
      case host::tls::kErrorZeroReturn:
        return -1;
      default:
        screen::ScreenWrite("Erro SSL: " + base::Decimal(result.error) + "\r\n");
        screen::ScreenFlush();
        return -1;
    }
  }
}

int32_t TlsWrite(const void* bytes, size_t length) {
  NetState& state = State();
  while (true) {
    if (state.session == nullptr) return -1;
    host::tls::IoResult result = state.session->Write(bytes, length);
    switch (result.error) {
      case host::tls::kErrorNone:
        return result.count;
      case host::tls::kErrorWantWrite:
        screen::PauseMs(100);
        continue;
      case host::tls::kErrorWantRead:
        screen::PauseMs(100);
        return result.count;
      default:
        return -1;
    }
  }
}

bool TlsPending() {
  const NetState& state = State();
  return state.tlsActive && state.session != nullptr && state.session->Pending() != 0;
}

bool TlsActive() {
  return State().tlsActive;
}
int32_t TlsSocket() {
  return State().tlsSocket;
}

void TlsLibraryUnload() {
  NetState& state = State();
  TlsStop();
  state.context.reset();
  host::tls::LibraryUnload();
}

}  // namespace net
