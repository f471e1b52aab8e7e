// TCP connections: the counted start of the socket library, resolving, connecting,
// listening, readability with the window kept alive, sending, and the line reader.
#include <algorithm>
#include <cstring>
#include <utility>

#include "host/net/socket.h"
#include "net/net.h"
#include "net/net_state.h"
#include "screen/config.h"
#include "screen/screen.h"

namespace net {
namespace {

// How long one idle pass of a cancellable wait lets the socket take.
constexpr int64_t kIdlePassMicros = 100000;

// Closes the socket unless it was handed over.
class SocketGuard {
 public:
  explicit SocketGuard(int32_t socket) : socket_(socket) {}
  ~SocketGuard() { host::net::Close(socket_); }
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;
  int32_t Release() { return std::exchange(socket_, -1); }

 private:
  int32_t socket_;
};

bool RoutedThroughTls(int32_t socket) {
  const NetState& state = State();
  return state.tlsActive && socket >= 0 && socket == state.tlsSocket;
}

// One receive for a reader whose wait may be abandoned: the window stays alive and the
// check runs while nothing arrives. -1 when the check gave up.
int32_t ReceiveWaiting(int32_t socket, void* buffer, size_t size, const IdleCheck& idle) {
  while (true) {
    if (RoutedThroughTls(socket)) {
      if (TlsPending() || host::net::WaitReadable(socket, 0)) return TlsRead(buffer, size);
    } else {
      int32_t received = host::net::Receive(socket, buffer, size, host::net::Blocking::No);
      if (received != host::net::kWouldBlock) return received;
    }
    if (!idle()) return -1;
    host::net::WaitReadable(socket, kIdlePassMicros);
  }
}

bool Fill(LineReader& reader, const IdleCheck* idle) {
  reader.position = 0;
  reader.count =
      idle != nullptr
          ? ReceiveWaiting(reader.socket, reader.buffer.data(), reader.buffer.size(), *idle)
          : NetReceive(reader.socket, reader.buffer.data(), reader.buffer.size());
  return reader.count > 0;
}

}  // namespace

NetState& State() {
  static NetState state;
  return state;
}

bool NetStart() {
  // POSIX sockets need no start; the count keeps the pairs visible.
  ++State().startCount;
  return true;
}

void NetStop() {
  NetState& state = State();
  if (state.startCount > 0) --state.startCount;
}

int NetStartCount() {
  return State().startCount;
}

uint32_t NetResolve(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return 0;
  if (host[0] >= '0' && host[0] <= '9') return host::net::ParseDottedAddress(host);
  uint32_t address = 0;
  if (!host::net::LookUpName(host, address)) return 0;
  return address;
}

int32_t TcpConnect(std::string_view host, uint16_t port) {
  int32_t descriptor = host::net::CreateTcpSocket();
  if (descriptor < 0) return -1;
  SocketGuard guard(descriptor);
  if (!host::net::BindAny(descriptor, 0)) return -1;
  uint32_t address = NetResolve(host);
  if (address == 0) return -1;
  if (!host::net::Connect(descriptor, address, port)) return -1;

  NetState& state = State();
  state.readableWait = kDefaultReadableWait;
  std::string setting = screen::ConfigRead("ORVALO", "TIMEOUT_REDE");
  if (!setting.empty()) {
    screen::ConfigNumber number = screen::ConfigParseInt(setting);
    state.readableWait = number.whole ? number.value : kDefaultReadableWait;
  }
  return guard.Release();
}

int32_t TcpListen(uint16_t port) {
  int32_t descriptor = host::net::CreateTcpSocket();
  if (descriptor < 0) return -1;
  SocketGuard guard(descriptor);
  if (!host::net::BindAny(descriptor, port) || !host::net::Listen(descriptor, 3)) return -1;
  return guard.Release();
}

int32_t TcpAccept(int32_t listening) {
  if (listening < 0) return -1;
  // However long the wait, the window keeps painting and taking keys.
  while (!host::net::WaitReadable(listening, kIdlePassMicros)) screen::PumpAllMessages();
  return host::net::Accept(listening);
}

void TcpClose(int32_t socket) {
  if (socket < 0) return;
  // The session's closing alert goes out before the socket closes.
  if (socket == State().tlsSocket) TlsStop();
  host::net::Close(socket);
}

bool TcpReadable(int32_t socket) {
  if (TlsPending()) return true;
  bool readable = host::net::WaitReadable(socket, State().readableWait);
  screen::KeyAvailable();
  return readable;
}

int32_t NetSend(int32_t socket, const void* bytes, size_t length) {
  if (RoutedThroughTls(socket)) return TlsWrite(bytes, length);
  return host::net::Send(socket, bytes, length);
}

int32_t NetReceive(int32_t socket, void* buffer, size_t size) {
  if (RoutedThroughTls(socket)) return TlsRead(buffer, size);
  return host::net::Receive(socket, buffer, size);
}

bool TcpSendText(int32_t socket, std::string_view text) {
  if (text.empty()) return false;
  return NetSend(socket, text.data(), text.size()) > 0;
}

bool TcpSendLine(int32_t socket, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return TcpSendText(socket, line);
}

bool SocketAddress(int32_t socket, SocketEnd end, std::string& dotted) {
  return end == SocketEnd::Local ? host::net::LocalAddress(socket, dotted)
                                 : host::net::PeerAddress(socket, dotted);
}

int32_t ReadableWait() {
  return State().readableWait;
}

std::unique_ptr<LineReader> LineReaderNew(int32_t socket) {
  auto reader = std::make_unique<LineReader>();
  reader->socket = socket;
  return reader;
}

void LineReaderFree(std::unique_ptr<LineReader>& reader) {
  reader.reset();
}

bool LineReaderHasData(const LineReader* reader) {
  if (reader == nullptr) return false;
  if (reader->position < reader->count) return true;
  return TcpReadable(reader->socket);
}

bool LineReaderGetByte(LineReader* reader, uint8_t& byte) {
  byte = 0;
  if (reader == nullptr) return false;
  if (reader->position >= reader->count && !Fill(*reader, nullptr)) return false;
  byte = static_cast<uint8_t>(reader->buffer[static_cast<size_t>(reader->position++)]);
  return true;
}

bool LineReaderReadLine(LineReader* reader, std::string& line, int32_t limitSeconds,
                        const IdleCheck* idle) {
  line.clear();
  if (reader == nullptr) return false;
  int64_t idlePasses = 0;
  bool whole = true;
  while (true) {
    if (!LineReaderHasData(reader)) {
      // The count is never reset: the limit bounds the idle time of the whole line.
      screen::PauseMs(100);
      ++idlePasses;
      if (limitSeconds != 0 && idlePasses > int64_t{limitSeconds} * 10) return false;
      if (idle != nullptr && !(*idle)()) return false;
      continue;
    }
    uint8_t byte = 0;
    if (!LineReaderGetByte(reader, byte)) {
      if (line.empty()) return false;
      break;
    }
    if (byte == 10) break;
    line += static_cast<char>(byte);
    if (line.size() >= kMaxLineBytes) {
      whole = false;  // the rest of the line comes as the next one
      break;
    }
  }
  if (whole && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

size_t LineReaderTake(LineReader* reader, char* out, size_t size, const IdleCheck* idle) {
  if (reader == nullptr) return 0;
  size_t taken = 0;
  while (taken < size) {
    if (reader->position >= reader->count) {
      size_t wanted = size - taken;
      if (wanted >= reader->buffer.size()) {
        // Nothing is buffered and the caller wants a buffer's worth or more: the bytes go
        // straight to it, in one receive, as they would have come through the buffer.
        int32_t received = idle != nullptr
                               ? ReceiveWaiting(reader->socket, out + taken, wanted, *idle)
                               : NetReceive(reader->socket, out + taken, wanted);
        reader->position = 0;
        reader->count = received > 0 ? 0 : received;
        if (received <= 0) break;
        taken += static_cast<size_t>(received);
        continue;
      }
      if (!Fill(*reader, idle)) break;
    }
    size_t available = static_cast<size_t>(reader->count - reader->position);
    size_t n = std::min(size - taken, available);
    std::memcpy(out + taken, reader->buffer.data() + reader->position, n);
    reader->position += static_cast<int32_t>(n);
    taken += n;
  }
  return taken;
}

void NetReset() {
  TlsStop();
  NetState& state = State();
  state.readableWait = 0;
  state.startCount = 0;
  state.session.reset();
  state.context.reset();
  state.tlsInitialised = false;
}

}  // namespace net
