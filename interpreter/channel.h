// The ten numbered channels #0 .. #9, each a file or a network connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/fs/files.h"
#include "net/net.h"

namespace interpreter {

enum class ChannelKind : uint8_t { Closed, File, Network };

// A channel's connection: its socket and its line reader, closed with the object.
class ChannelConnection {
 public:
  ChannelConnection() = default;
  ~ChannelConnection() { Close(); }
  ChannelConnection(ChannelConnection&& other) noexcept;
  ChannelConnection& operator=(ChannelConnection&& other) noexcept;
  ChannelConnection(const ChannelConnection&) = delete;
  ChannelConnection& operator=(const ChannelConnection&) = delete;

  // Takes the socket (which may be -1: nothing to read or send) with a new reader on it.
  void Attach(int32_t socket);
  // Frees the reader and closes the socket (ending a TLS session on it).
  void Close();
  int32_t socket() const { return socket_; }
  net::LineReader* reader() const { return reader_.get(); }

 private:
  int32_t socket_ = -1;
  std::unique_ptr<net::LineReader> reader_;
};

struct Channel {
  ChannelKind kind = ChannelKind::Closed;
  std::string name;     // the name the script opened it with
  host::fs::File file;  // its mode (reading or appending) and its read buffer
  ChannelConnection connection;
};

// Whether a line end (CR LF) follows written text.
enum class LineEnd : uint8_t { None, CrLf };

// Writes text to an open channel, followed by lineEnd.  Returns false when the channel is
// not open (the caller reports it); sets ioStatus: a file's code, or for a connection 1
// when the send succeeded and 0 when it did not.
bool ChannelWriteText(int channel, std::string_view text, LineEnd lineEnd);

// Reads one line from a channel into line; sets ioStatus (1 at the end of the file, when
// the channel is not open for reading, and when a connection gave no line in 30 seconds
// of silence or was closed).
void ChannelReadLine(int channel, std::string& line);

// Closes whatever the channel holds; the code of the close.
int32_t ChannelClose(int channel);

// Closes every channel; used when the interpreter is reset.
void ChannelsReset();

}  // namespace interpreter
