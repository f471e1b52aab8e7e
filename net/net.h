// The network module: TCP connections with a line reader, a TLS session per connection
// that asks for one, and the routing of every byte through its connection's session or
// the plain socket.
//
// Sockets are the host's descriptors (-1: none). Connections are non-blocking: every wait
// for the network is a loop of short waits that keeps the window alive, so a limit, the
// window's keys and the end of the program reach it. Nothing here writes or speaks except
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
// The longest line a reader hands out; a longer one is skipped to its end, as file lines
// are.
constexpr size_t kMaxLineBytes = size_t{64} << 20;
// A host text longer than this does not resolve.
constexpr size_t kMaxHostLength = 128;
// TIMEOUT_REDE's default, in microseconds.
constexpr int32_t kDefaultReadableWait = 20000;
// The result of a receive or a send that would have to wait.
constexpr int32_t kWouldBlock = -2;

// A receive buffer over a socket that hands out bytes and lines.
struct LineReader {
  int32_t socket = -1;
  std::array<char, kReaderBufferSize> buffer{};
  int32_t position = static_cast<int32_t>(kReaderBufferSize);  // next unread byte
  int32_t count = 0;  // valid bytes; after a failed receive, that receive's result
};

// Called on every idle pass while a wait for bytes goes on; false abandons the wait.
using IdleCheck = std::function<bool()>;

// What the network's waits need from the program above it: a pause that keeps the window
// alive (and lets the next key in), a look at the window between short waits, the
// readable wait in microseconds (TIMEOUT_REDE, asked after every connection), and where
// the TLS read error line is shown. Any may be missing: the network then only sleeps,
// takes kDefaultReadableWait and shows nothing.
struct NetHooks {
  void (*pause)(uint16_t milliseconds) = nullptr;
  void (*look)() = nullptr;
  int32_t (*readableWait)() = nullptr;
  void (*showLine)(std::string_view line) = nullptr;
  bool operator==(const NetHooks&) const = default;
};
// Given by the program; NetReset forgets them.
void NetSetHooks(const NetHooks& hooks);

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
// Sends all the bytes, waiting while the connection takes no more (the window kept
// alive) for at most kSendStallSeconds at a time; the count sent, or 0 or negative when
// nothing could be.
int32_t NetSend(int32_t socket, const void* bytes, size_t length);
// One receive of what is there now: the count, 0 at the end of the data, -1 on failure,
// kWouldBlock when nothing has come yet.
int32_t NetReceive(int32_t socket, void* buffer, size_t size);
constexpr int kSendStallSeconds = 30;

// The dotted IPv4 address of a connection's end; false when the system cannot report it.
enum class SocketEnd : uint8_t { Local, Remote };
bool SocketAddress(int32_t socket, SocketEnd end, std::string& dotted);

// The wait TcpReadable uses, in microseconds.
int32_t ReadableWait();

std::unique_ptr<LineReader> LineReaderNew(int32_t socket);
void LineReaderFree(std::unique_ptr<LineReader>& reader);
bool LineReaderHasData(const LineReader* reader);
// The next byte, waiting for it as long as it takes (the window kept alive).
bool LineReaderGetByte(LineReader* reader, uint8_t& byte);

enum class LineResult : uint8_t { Line, NoLine, TooLong };
// One line (LF ends it, one CR before it is dropped) of at most maxBytes; limit in
// seconds of idle time, 0 for none. With idle, the wait also ends when it returns false.
// NoLine: the time ran out or the data ended before a byte came (line keeps what did
// come). TooLong: the line was longer, and has been skipped to its end (line is empty).
LineResult LineReaderReadLineUpTo(LineReader* reader, std::string& line, int32_t limitSeconds,
                                  size_t maxBytes, const IdleCheck* idle = nullptr);
// As LineReaderReadLineUpTo with kMaxLineBytes; true for a line.
bool LineReaderReadLine(LineReader* reader, std::string& line, int32_t limitSeconds,
                        const IdleCheck* idle = nullptr);
// Takes up to size bytes in order, as LineReaderGetByte would one by one; the count
// taken, fewer than size when the connection delivered nothing more. With idle, a wait
// for bytes keeps the window alive and ends when idle returns false. Large takes receive
// straight into out rather than through the buffer.
size_t LineReaderTake(LineReader* reader, char* out, size_t size, const IdleCheck* idle);

// The TLS layer: one client context, and a session for each connection that asks for
// one. A connection keeps its session until it is closed: its bytes never go in clear.
void TlsInit();
int32_t TlsConnect(std::string_view host, uint16_t port);
bool TlsStart(int32_t socket, std::string_view host);
// Ends the socket's session (sending the closing alert); the socket stays open.
void TlsStop(int32_t socket);
// As NetReceive and NetSend, through the socket's session. A peer that closes without the
// closing alert ends the data as one that sends it does.
int32_t TlsRead(int32_t socket, void* buffer, size_t size);
int32_t TlsWrite(int32_t socket, const void* bytes, size_t length);
// Decrypted bytes of this socket's session not yet read.
bool TlsPending(int32_t socket);
// Whether a read on the socket's session would return at once (bytes, or the end).
bool TlsReadable(int32_t socket);
bool TlsActive(int32_t socket);  // the socket carries a session
size_t TlsSessionCount();
// Ends every session and forgets the library; at program end.
void TlsLibraryUnload();

// Puts the module back to its start state (closing every TLS session); for tests.
void NetReset();

}  // namespace net
