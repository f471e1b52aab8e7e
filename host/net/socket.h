// IPv4 TCP sockets on the host: creating, connecting, listening, waiting and moving bytes.
//
// A socket is the system's descriptor held as a signed 32-bit integer; -1 means none.
// Nothing here writes, speaks or pumps messages: results go back to the network module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::net {

// The result of a receive that would have to wait (with Blocking::No).
constexpr int32_t kWouldBlock = -2;

enum class Blocking : uint8_t { Yes, No };

// A dotted-decimal text converted as the C library's inet_addr converts it: an
// unconvertible text gives the all-ones address. Network byte order.
uint32_t ParseDottedAddress(std::string_view text);

// The first IPv4 address of a name looked up in the system's resolver; false when the
// name cannot be resolved. Network byte order.
bool LookUpName(std::string_view name, uint32_t& address);

// True when the text is an IPv4 address literal (four decimal parts).
bool IsAddressLiteral(std::string_view text);

// A new IPv4 stream socket (closed on exec); -1 on failure.
int32_t CreateTcpSocket();
// Binds to any local address and the port (0: the system chooses).
bool BindAny(int32_t socket, uint16_t port);
// Connects to address (network byte order) and port; blocks until done or refused.
bool Connect(int32_t socket, uint32_t address, uint16_t port);
bool Listen(int32_t socket, int backlog);
// Takes one pending connection; -1 on failure. The listening socket must be readable
// first for this not to block.
int32_t Accept(int32_t listening);
void Close(int32_t socket);

// Waits up to micros microseconds for the socket to become readable (or closed, or in
// error: anything a receive would not wait for). 0 is a pure poll.
bool WaitReadable(int32_t socket, int64_t micros);

// Waits up to micros microseconds for the socket to take more bytes to send (or to be
// closed or in error).
bool WaitWritable(int32_t socket, int64_t micros);

// One send; never raises SIGPIPE. Bytes sent, -1, or kWouldBlock when the system takes
// nothing now and blocking was not wanted.
int32_t Send(int32_t socket, const void* bytes, size_t length, Blocking blocking = Blocking::Yes);
// One receive: bytes received, 0 when the peer closed, -1 on failure, kWouldBlock when
// nothing is there and blocking was not wanted.
int32_t Receive(int32_t socket, void* buffer, size_t size, Blocking blocking = Blocking::Yes);

// Puts the socket in non-blocking mode, so that no call on it can hold the program.
bool SetNonBlocking(int32_t socket);
// Puts it back in blocking mode.
bool SetBlocking(int32_t socket);

// Bounds the time a single blocking send or receive may wait; 0 removes the bound.
void SetIoTimeout(int32_t socket, int32_t milliseconds);

// The dotted-decimal address of the socket's local or remote end; false when the system
// cannot report it.
bool LocalAddress(int32_t socket, std::string& dotted);
bool PeerAddress(int32_t socket, std::string& dotted);

}  // namespace host::net
