// The file side of the channel table: writing, reading lines, closing.
#include <utility>

#include "host/fs/files.h"
#include "interpreter/channel.h"
#include "interpreter/state.h"

namespace interpreter {
namespace {

// How long LE waits for a line from a connection, in seconds of silence.
constexpr int32_t kNetworkLineLimit = 30;

}  // namespace

ChannelConnection::ChannelConnection(ChannelConnection&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)), reader_(std::move(other.reader_)) {}

ChannelConnection& ChannelConnection::operator=(ChannelConnection&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, -1);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

void ChannelConnection::Attach(int32_t socket) {
  Close();
  socket_ = socket;
  if (socket >= 0) reader_ = net::LineReaderNew(socket);
}

void ChannelConnection::Close() {
  net::LineReaderFree(reader_);
  net::TcpClose(std::exchange(socket_, -1));
}

bool ChannelWriteText(int channel, std::string_view text, LineEnd lineEnd) {
  InterpreterState& state = State();
  if (channel < 0 || channel >= kChannels) return false;
  Channel& record = state.channels[static_cast<size_t>(channel)];
  if (record.kind == ChannelKind::Network) {
    int32_t socket = record.connection.socket();
    bool sent =
        lineEnd == LineEnd::CrLf ? net::TcpSendLine(socket, text) : net::TcpSendText(socket, text);
    state.ioStatus = sent ? 1 : 0;
    return true;
  }
  if (record.kind != ChannelKind::File) return false;
  std::string line(text);
  if (lineEnd == LineEnd::CrLf) line += "\r\n";
  state.ioStatus = record.file.Write(line);
  return true;
}

void ChannelReadLine(int channel, std::string& line) {
  InterpreterState& state = State();
  line.clear();
  if (channel >= 0 && channel < kChannels &&
      state.channels[static_cast<size_t>(channel)].kind == ChannelKind::Network) {
    // Lines are whole up to the largest value, as file lines are; a longer one is skipped.
    net::LineResult read = net::LineReaderReadLineUpTo(
        state.channels[static_cast<size_t>(channel)].connection.reader(), line, kNetworkLineLimit,
        state.maxValueBytes);
    state.ioStatus = read == net::LineResult::Line      ? 0
                     : read == net::LineResult::TooLong ? host::fs::kIoLineTooLong
                                                        : 1;
    return;
  }
  const bool readable =
      channel >= 0 && channel < kChannels &&
      state.channels[static_cast<size_t>(channel)].kind == ChannelKind::File &&
      state.channels[static_cast<size_t>(channel)].file.mode() == host::fs::File::Mode::Read;
  if (!readable) {
    // Nothing to read on a closed channel or one written at its end: like the end.
    state.ioStatus = host::fs::kIoEndOfFile;
    return;
  }
  state.ioStatus =
      state.channels[static_cast<size_t>(channel)].file.ReadLine(line, state.maxValueBytes);
}

int32_t ChannelClose(int channel) {
  Channel& record = State().channels[static_cast<size_t>(channel)];
  int32_t code = record.file.Close();
  record.connection.Close();
  record.kind = ChannelKind::Closed;
  record.name.clear();
  return code;
}

void ChannelsReset() {
  for (int channel = 0; channel < kChannels; ++channel) ChannelClose(channel);
}

}  // namespace interpreter
