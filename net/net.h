// The network module: TCP connections with a line reader, the single TLS session, and
// the routing of every byte through one or the other.
//
// Sockets are the host's descriptors (-1: none). Nothing here writes or speaks except
// the TLS read error line; callers choose their messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace net {

constexpr size_t kReaderBufferSize = 4096;
// Longer lines are handed out in pieces of this length, as file lines are.
constexpr size_t kMaxLineBytes = size_t{1} << 20;
// A host text longer than this does not resolve.
constexpr size_t kMaxHostLength = 128;
// TIMEOUT_REDE's default, in microseconds.
constexpr int32_t kDefaultReadableWait = 20000;

// A receive buffer over a socket that hands out bytes and lines.
struct LineReader {
  int32_t socket = -1;
  std::array<char, kReaderBufferSize> buffer{};
  int32_t position = static_cast<int32_t>(kReaderBufferSize);  // next unread byte
  int32_t count = 0;  // valid bytes; after a failed receive, that receive's result
};

// Called on every idle pass while a wait for bytes goes on; false abandons the wait.
using IdleCheck = std::function<bool()>;

// The socket library, started and released in counted pairs.
bool NetStart();
void NetStop();
int NetStartCount();

// IPv4 address in network byte order; 0 when the host cannot be resolved.
uint32_t NetResolve(std::string_view host);

int32_t TcpConnect(std::string_view host, uint16_t port);
int32_t TcpListen(uint16_t port);
// Waits (keeping the window alive) for one connection on the listening socket.
int32_t TcpAccept(int32_t listening);
void TcpClose(int32_t socket);
bool TcpReadable(int32_t socket);
bool TcpSendText(int32_t socket, std::string_view text);
bool TcpSendLine(int32_t socket, std::string_view text);
int32_t NetSend(int32_t socket, const void* bytes, size_t length);
int32_t NetReceive(int32_t socket, void* buffer, size_t size);

// The dotted IPv4 address of a connection's end; false when the system cannot report it.
enum class SocketEnd : uint8_t { Local, Remote };
bool SocketAddress(int32_t socket, SocketEnd end, std::string& dotted);

// The wait TcpReadable uses, in microseconds.
int32_t ReadableWait();

std::unique_ptr<LineReader> LineReaderNew(int32_t socket);
void LineReaderFree(std::unique_ptr<LineReader>& reader);
bool LineReaderHasData(const LineReader* reader);
bool LineReaderGetByte(LineReader* reader, uint8_t& byte);
// One line (LF ends it, one CR before it is dropped); limit in seconds of idle time, 0
// for none. With idle, the wait also ends when it returns false.
bool LineReaderReadLine(LineReader* reader, std::string& line, int32_t limitSeconds,
                        const IdleCheck* idle = nullptr);
// Takes up to size bytes in order, as LineReaderGetByte would one by one; the count
// taken, fewer than size when the connection delivered nothing more. With idle, a wait
// for bytes keeps the window alive and ends when idle returns false. Large takes receive
// straight into out rather than through the buffer.
size_t LineReaderTake(LineReader* reader, char* out, size_t size, const IdleCheck* idle);

// The TLS layer: one session for the whole program.
void TlsInit();
int32_t TlsConnect(std::string_view host, uint16_t port);
bool TlsStart(int32_t socket, std::string_view host);
void TlsStop();
int32_t TlsRead(void* buffer, size_t size);
int32_t TlsWrite(const void* bytes, size_t length);
bool TlsPending();
bool TlsActive();
int32_t TlsSocket();  // -1 when no session carries a socket
// Ends the session and forgets the library; at program end.
void TlsLibraryUnload();

// Puts the module back to its start state (closing a TLS session); for tests.
void NetReset();

}  // namespace net
