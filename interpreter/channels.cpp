// The file side of the channel table: writing, reading lines, closing.
#include "host/fs/files.h"
#include "interpreter/channel.h"
#include "interpreter/state.h"

namespace interpreter {

bool ChannelWriteText(int channel, std::string_view text, bool lineEnd) {
  InterpreterState& state = State();
  if (channel < 0 || channel >= kChannels) return false;
  Channel& record = state.channels[static_cast<size_t>(channel)];
  if (record.kind != ChannelKind::File) return false;  // connections arrive with the network
  std::string line(text);
  if (lineEnd) line += "\r\n";
  state.ioStatus = record.file.Write(line);
  return true;
}

void ChannelReadLine(int channel, std::string& line) {
  InterpreterState& state = State();
  line.clear();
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
  record.kind = ChannelKind::Closed;
  record.name.clear();
  return code;
}

void ChannelsReset() {
  for (int channel = 0; channel < kChannels; ++channel) ChannelClose(channel);
}

}  // namespace interpreter
