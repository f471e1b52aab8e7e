// The TLS layer: one client context, a session for each connection that asks for one,
// and the reads and writes through a connection's session.
#include "host/tls/tls.h"

#include "base/bytes.h"
#include "host/net/socket.h"
#include "net/net.h"
#include "net/net_state.h"

namespace net {
namespace {

// A server that accepts the connection and then says nothing must not hold the program
// for ever in the handshake, which cannot keep the window alive.
constexpr int32_t kHandshakeLimitMs = 30000;

host::tls::Session* SessionOf(int32_t socket) {
  auto& sessions = State().sessions;
  auto found = sessions.find(socket);
  return found == sessions.end() ? nullptr : found->second.get();
}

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
  // Other connections keep their sessions; only one this socket had is ended first.
  TlsStop(socket);
  if (state.context == nullptr || socket < 0) return false;
  auto session = std::make_unique<host::tls::Session>();
  // The handshake blocks, bounded; afterwards the connection waits only in our loops.
  host::net::SetBlocking(socket);
  host::net::SetIoTimeout(socket, kHandshakeLimitMs);
  bool ok = session->Start(*state.context, socket, host);
  host::net::SetIoTimeout(socket, 0);
  host::net::SetNonBlocking(socket);
  if (ok) state.sessions[socket] = std::move(session);
  return ok;
}

void TlsStop(int32_t socket) {
  auto& sessions = State().sessions;
  auto found = sessions.find(socket);
  if (found == sessions.end()) return;
  found->second->Close();
  sessions.erase(found);
}

int32_t TlsRead(int32_t socket, void* buffer, size_t size) {
  host::tls::Session* session = SessionOf(socket);
  if (session == nullptr) return -1;
  host::tls::IoResult result = session->Read(buffer, size);
  switch (result.error) {
    case host::tls::kErrorNone:
      return result.count;
    case host::tls::kErrorWantRead:
    case host::tls::kErrorWantWrite:
      return kWouldBlock;
    case host::tls::kErrorZeroReturn:
    case host::tls::kErrorEndWithoutAlert:
      // Where the data's end matters (a body of known length, chunks), its framing says
      // whether everything came; a connection's close is all the rest can go by.
      return 0;
    case host::tls::kErrorSyscall:
      return -1;
    default:
      if (State().hooks.showLine != nullptr)
        State().hooks.showLine("Erro SSL: " + base::Decimal(result.error));
      return -1;
  }
}

int32_t TlsWrite(int32_t socket, const void* bytes, size_t length) {
  host::tls::Session* session = SessionOf(socket);
  if (session == nullptr) return -1;
  host::tls::IoResult result = session->Write(bytes, length);
  switch (result.error) {
    case host::tls::kErrorNone:
      return result.count;
    case host::tls::kErrorWantWrite:
    case host::tls::kErrorWantRead:
      return kWouldBlock;
    default:
      return -1;
  }
}

bool TlsPending(int32_t socket) {
  host::tls::Session* session = SessionOf(socket);
  return session != nullptr && session->Pending() != 0;
}

bool TlsReadable(int32_t socket) {
  host::tls::Session* session = SessionOf(socket);
  if (session == nullptr) return false;
  if (session->Pending() != 0) return true;
  // Bytes on the socket may be only the protocol's own records (a session ticket): a
  // look at the decrypted stream tells whether a read would bring data or the end.
  char byte = 0;
  host::tls::IoResult result = session->Peek(&byte, 1);
  return result.error != host::tls::kErrorWantRead && result.error != host::tls::kErrorWantWrite;
}

bool TlsActive(int32_t socket) {
  return SessionOf(socket) != nullptr;
}

size_t TlsSessionCount() {
  return State().sessions.size();
}

void TlsLibraryUnload() {
  NetState& state = State();
  for (auto& [socket, session] : state.sessions) session->Close();
  state.sessions.clear();
  state.context.reset();
  host::tls::LibraryUnload();
}

}  // namespace net
