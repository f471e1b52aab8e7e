// IPv4 TCP sockets over the POSIX socket interface.
#include "host/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::net {
namespace {

// A text that may hold bytes a C string cannot: NUL cuts it, so such texts are refused.
bool ToCString(std::string_view text, std::string& out) {
  if (text.find('\0') != std::string_view::npos) return false;
  out.assign(text);
  return true;
}

// Fills dotted only on success; a socket that is not IPv4, or not connected when peer is asked,
// gives false.
bool AddressOf(int32_t socket, bool peer, std::string& dotted) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int result = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                    : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  if (result != 0 || address.sin_family != AF_INET) return false;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return false;
  dotted = text;
  return true;
}

}  // namespace

uint32_t ParseDottedAddress(std::string_view text) {
  std::string name;
  // A text with NUL gives INADDR_NONE, the same result inet_addr gives for text it cannot parse;
  // the address comes in network byte order.
  if (!ToCString(text, name)) return INADDR_NONE;
  return inet_addr(name.c_str());
}

bool LookUpName(std::string_view text, uint32_t& address) {
  std::string name;
  // An empty name is refused before any lookup; on failure address is left as it was.
  if (!ToCString(text, name) || name.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  // Takes the first IPv4 entry, in network byte order; hints already ask for IPv4, the family
  // check guards each entry anyway.
  for (addrinfo* entry = found; entry != nullptr && !ok; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    ok = true;
  }
  freeaddrinfo(found);
  return ok;
}

bool IsAddressLiteral(std::string_view text) {
  std::string name;
  in_addr parsed{};
  // inet_pton accepts only the full four-part dotted form, so "10.1" is not a literal here.
  return ToCString(text, name) && inet_pton(AF_INET, name.c_str(), &parsed) == 1;
}

int32_t CreateTcpSocket() {
  // Close-on-exec keeps the socket out of programs this process starts; -1 on failure.
  return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

bool BindAny(int32_t socket, uint16_t port) {
  // Port 0 lets the system choose a port, so the option is set only for a fixed one.
  if (port != 0) {
    // A listener started again soon after a run must not wait for old connections.
    int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Connect(int32_t socket, uint32_t ipv4, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ipv4;
  address.sin_port = htons(port);
  int result;
  // A connect interrupted by a signal is tried again; any other failure returns false with errno
  // set.
  do {
    result = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool Listen(int32_t socket, int backlog) {
  return listen(socket, backlog) == 0;
}

int32_t Accept(int32_t listening) {
  int result;
  do {
    // The peer's address is not asked for; the new socket is close-on-exec too; -1 on failure.
    result = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  } while (result < 0 && errno == EINTR);
  return result;
}

void Close(int32_t socket) {
  // Negative values (failed creation) are ignored.
  if (socket >= 0) close(socket);
}

namespace {

bool WaitFor(int32_t socket, int64_t micros, short events) {
  if (socket < 0) return false;
  // ppoll rather than select: descriptors above FD_SETSIZE work too.
  pollfd entry{};
  entry.fd = socket;
  entry.events = events;
  // A negative wait is a plain check with no sleep; 1,500,000 µs becomes 1 s and 500,000,000 ns.
  if (micros < 0) micros = 0;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(micros / 1000000);
  wait.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
  int result = ppoll(&entry, 1, &wait, nullptr);
  // Hang-up and errors count as ready too, so the caller's next send or receive reports them
  // instead of waiting again.
  return result > 0 && (entry.revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SetFlag(int32_t socket, bool nonBlocking) {
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0) return false;
  flags = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return fcntl(socket, F_SETFL, flags) == 0;
}

}  // namespace

bool WaitReadable(int32_t socket, int64_t micros) {
  return WaitFor(socket, micros, POLLIN);
}

bool WaitWritable(int32_t socket, int64_t micros) {
  return WaitFor(socket, micros, POLLOUT);
}

bool SetNonBlocking(int32_t socket) {
  return socket >= 0 && SetFlag(socket, true);
}

bool SetBlocking(int32_t socket) {
  return socket >= 0 && SetFlag(socket, false);
}

int32_t Send(int32_t socket, const void* bytes, size_t length, Blocking blocking) {
  ssize_t result;
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
  int flags = MSG_NOSIGNAL | (blocking == Blocking::No ? MSG_DONTWAIT : 0);
  do {
    result = send(socket, bytes, length, flags);
  } while (result < 0 && errno == EINTR);
  // kWouldBlock only in non-blocking mode; other failures give -1, with errno set.
  if (result < 0 && blocking == Blocking::No && (errno == EAGAIN || errno == EWOULDBLOCK))
    return kWouldBlock;
  return result < 0 ? -1 : static_cast<int32_t>(result);
}

int32_t Receive(int32_t socket, void* buffer, size_t size, Blocking blocking) {
  ssize_t result;
  do {
    // As with recv, 0 means the peer closed the connection.
    result = recv(socket, buffer, size, blocking == Blocking::No ? MSG_DONTWAIT : 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0 && blocking == Blocking::No && (errno == EAGAIN || errno == EWOULDBLOCK))
    return kWouldBlock;
  return result < 0 ? -1 : static_cast<int32_t>(result);
}

void SetIoTimeout(int32_t socket, int32_t milliseconds) {
  timeval limit{};
  // Applies to blocking sends and receives: 2500 ms gives 2 s and 500,000 µs; 0 means no limit.
  limit.tv_sec = milliseconds / 1000;
  limit.tv_usec = (milliseconds % 1000) * 1000;
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool LocalAddress(int32_t socket, std::string& dotted) {
  return AddressOf(socket, false, dotted);
}
bool PeerAddress(int32_t socket, std::string& dotted) {
  return AddressOf(socket, true, dotted);
}

}  // namespace host::net
