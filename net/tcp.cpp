// TCP connections: the counted start of the socket library, resolving, connecting,
// listening, readability with the window kept alive, sending, and the line reader.
#include <algorithm>
#include <cstring>
#include <utility>

#include "host/clock/clock.h"
#include "host/net/socket.h"
#include "net/net.h"
#include "net/net_state.h"

namespace net {
namespace {

// How long one pass of a wait lets the socket take before the window is looked at.
constexpr int64_t kWaitSliceMicros = 100000;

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
  return socket >= 0 && TlsActive(socket);
}

// One receive that waits until something comes, keeping the window alive. With idle,
// the check runs whenever nothing is there, and ends the wait (-1) when it says so.
int32_t ReceiveWaiting(int32_t socket, void* buffer, size_t size, const IdleCheck* idle) {
  while (true) {
    int32_t received = NetReceive(socket, buffer, size);
    if (received != kWouldBlock) return received;
    if (idle != nullptr) {
      if (!(*idle)()) return -1;
    } else {
      Look();
    }
    host::net::WaitReadable(socket, kWaitSliceMicros);
  }
}

bool Fill(LineReader& reader, const IdleCheck* idle) {
  reader.position = 0;
  reader.count = ReceiveWaiting(reader.socket, reader.buffer.data(), reader.buffer.size(), idle);
  return reader.count > 0;
}

}  // namespace

NetState& State() {
  static NetState state;
  return state;
}

void Pause(uint16_t milliseconds) {
  const NetHooks& hooks = State().hooks;
  if (hooks.pause != nullptr)
    hooks.pause(milliseconds);
  else
    host::clock::Sleep(milliseconds);
}

void Look() {
  const NetHooks& hooks = State().hooks;
  if (hooks.look != nullptr) hooks.look();
}

void NetSetHooks(const NetHooks& hooks) {
  State().hooks = hooks;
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
  host::net::SetNonBlocking(descriptor);

  NetState& state = State();
  // TIMEOUT_REDE, read anew after every connection.
  state.readableWait =
      state.hooks.readableWait != nullptr ? state.hooks.readableWait() : kDefaultReadableWait;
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
  while (!host::net::WaitReadable(listening, kWaitSliceMicros)) Look();
  int32_t accepted = host::net::Accept(listening);
  host::net::SetNonBlocking(accepted);
  return accepted;
}

void TcpClose(int32_t socket) {
  if (socket < 0) return;
  // The session's closing alert goes out before the socket closes.
  TlsStop(socket);
  host::net::Close(socket);
}

bool TcpReadable(int32_t socket) {
  // Only this connection's own session counts: bytes waiting in another say nothing here.
  bool tls = RoutedThroughTls(socket);
  if (tls && TlsPending(socket)) return true;
  bool readable = host::net::WaitReadable(socket, State().readableWait);
  if (readable && tls) readable = TlsReadable(socket);
  Look();
  return readable;
}

int32_t NetSend(int32_t socket, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  size_t sent = 0;
  int64_t stalledPasses = 0;
  while (sent < length) {
    int32_t n = RoutedThroughTls(socket)
                    ? TlsWrite(socket, next + sent, length - sent)
                    : host::net::Send(socket, next + sent, length - sent, host::net::Blocking::No);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      stalledPasses = 0;
      continue;
    }
    if (n != kWouldBlock) return sent > 0 ? static_cast<int32_t>(sent) : n;
    // A peer that takes nothing for this long is not coming back.
    if (++stalledPasses > int64_t{kSendStallSeconds} * 1000000 / kWaitSliceMicros) break;
    if (!host::net::WaitWritable(socket, kWaitSliceMicros)) Look();
  }
  return static_cast<int32_t>(sent);
}

int32_t NetReceive(int32_t socket, void* buffer, size_t size) {
  if (RoutedThroughTls(socket)) return TlsRead(socket, buffer, size);
  return host::net::Receive(socket, buffer, size, host::net::Blocking::No);
}

bool TcpSendText(int32_t socket, std::string_view text) {
  if (text.empty()) return false;
  // A text sent in part is a failed send: the peer would take the half as the whole.
  return NetSend(socket, text.data(), text.size()) == static_cast<int32_t>(text.size());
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

LineResult LineReaderReadLineUpTo(LineReader* reader, std::string& line, int32_t limitSeconds,
                                  size_t maxBytes, const IdleCheck* idle) {
  line.clear();
  if (reader == nullptr) return LineResult::NoLine;
  int64_t idlePasses = 0;
  bool tooLong = false;  // past maxBytes: the rest of the line is only skipped
  while (true) {
    if (reader->position >= reader->count) {
      // Nothing buffered: what the connection holds now, or one idle pass. A receive is
      // only tried when the connection is readable, and never waits itself.
      int32_t received =
          LineReaderHasData(reader)
              ? NetReceive(reader->socket, reader->buffer.data(), reader->buffer.size())
              : kWouldBlock;
      if (received == kWouldBlock) {
        // The count is never reset: the limit bounds the idle time of the whole line.
        Pause(100);
        ++idlePasses;
        if (limitSeconds != 0 && idlePasses > int64_t{limitSeconds} * 10) return LineResult::NoLine;
        if (idle != nullptr && !(*idle)()) return LineResult::NoLine;
        continue;
      }
      reader->position = 0;
      reader->count = received;
      if (received <= 0) {
        if (line.empty() && !tooLong) return LineResult::NoLine;
        break;
      }
    }
    const char* start = reader->buffer.data() + reader->position;
    size_t available = static_cast<size_t>(reader->count - reader->position);
    const void* end = std::memchr(start, '\n', available);
    size_t length =
        end == nullptr ? available : static_cast<size_t>(static_cast<const char*>(end) - start);
    // One byte more than the limit is kept for the carriage return that may end the line.
    if (!tooLong && length > maxBytes + 1 - line.size()) {
      tooLong = true;
      line.clear();
      line.shrink_to_fit();
    }
    if (!tooLong) line.append(start, length);
    reader->position += static_cast<int32_t>(length + (end != nullptr ? 1 : 0));
    if (end != nullptr) break;
  }
  if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
  if (tooLong || line.size() > maxBytes) {
    line.clear();
    return LineResult::TooLong;
  }
  return LineResult::Line;
}

bool LineReaderReadLine(LineReader* reader, std::string& line, int32_t limitSeconds,
                        const IdleCheck* idle) {
  return LineReaderReadLineUpTo(reader, line, limitSeconds, kMaxLineBytes, idle) ==
         LineResult::Line;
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
        int32_t received = ReceiveWaiting(reader->socket, out + taken, wanted, idle);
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
  NetState& state = State();
  for (auto& [socket, session] : state.sessions) session->Close();
  state = NetState{};
}

}  // namespace net
