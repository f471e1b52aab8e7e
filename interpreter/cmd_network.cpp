// Network commands: INTERNET, CONECTA, ATIVASSL, SERVE, OBSERVA, HTTP, TRAZDAREDE and IP.
// LE, ESCREVE and FECHA reach connections through the channel table.
#include "base/bytes.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "net/http.h"
#include "net/net.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

constexpr std::string_view kConnectionError = "Erro de conexao";
constexpr std::string_view kPortError = "Erro na porta TCP/IP";

bool Fail(std::string_view message) {
  speech::WriteLineSpeak(message);
  return false;
}

Channel& ChannelRecord(int channel) {
  return State().channels[static_cast<size_t>(channel)];
}

// The channel becomes a connection on the socket.
void OpenConnection(int channel, int32_t socket) {
  Channel& record = ChannelRecord(channel);
  record.connection.Attach(socket);
  record.kind = ChannelKind::Network;
}

}  // namespace

bool CmdInternet(std::string_view argument) {
  std::string word = base::UpperLatin1(base::TrimView(argument));
  if (word == "INICIA") {
    net::NetStart();
    return true;
  }
  if (word == "TERMINA") {
    net::NetStop();
    return true;
  }
  return false;
}

bool CmdConecta(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = base::TrimView(argument);
  if (base::StartsWithUpper(rest, "SSL ")) {
    rest.remove_prefix(4);
    state.tlsRequested = true;
  }
  rest = base::TrimView(rest);
  bool quiet = false;
  if (!rest.empty() && rest.back() == '&') {
    rest = base::TrimView(rest.substr(0, rest.size() - 1));
    quiet = true;
  }
  auto connectionFailed = [&] {
    if (!quiet) return Fail(kConnectionError);
    state.ioStatus = 1;
    return true;
  };
  int channel = 0;
  std::string host, portText;
  if (!ReadChannel(rest, channel) || rest.empty() || !ReadOperand(rest, host) ||
      !ReadOperand(rest, portText))
    return connectionFailed();
  int32_t port = 0;
  bool portIsNumber = ToInteger(portText, port);
  state.lastHost = host;
  state.lastPort = portIsNumber ? static_cast<uint16_t>(port) : 0;
  if (!portIsNumber) {
    if (!quiet) return Fail(kPortError);
    state.ioStatus = 2;
    return true;
  }
  // A channel still open is closed first, so nothing it held is left behind.
  ChannelClose(channel);
  int32_t socket = state.tlsRequested ? net::TlsConnect(host, static_cast<uint16_t>(port))
                                      : net::TcpConnect(host, static_cast<uint16_t>(port));
  if (socket < 0) return connectionFailed();
  OpenConnection(channel, socket);
  if (quiet) state.ioStatus = 0;
  return true;
}

bool CmdAtivaSsl(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = argument;
  int channel = 0;
  if (!ReadChannel(rest, channel)) return false;
  Channel& record = ChannelRecord(channel);
  // The channel's earlier connection is closed: reading and sending both follow the new
  // one, and no socket is left open without an owner.
  bool wasConnection = record.kind == ChannelKind::Network;
  if (wasConnection) record.connection.Close();
  int32_t socket = net::TlsConnect(state.lastHost, state.lastPort);
  if (wasConnection || socket >= 0) {
    if (!wasConnection) ChannelClose(channel);
    OpenConnection(channel, socket);
  }
  return true;
}

bool CmdServe(std::string_view argument) {
  std::string_view rest = argument;
  int channel = 0;
  std::string portText;
  if (!ReadChannel(rest, channel) || rest.empty() || !ReadOperand(rest, portText))
    return Fail(kConnectionError);
  int32_t port = 0;
  if (!ToInteger(portText, port)) return Fail(kPortError);
  int32_t listening = net::TcpListen(static_cast<uint16_t>(port));
  if (listening < 0) return Fail(kConnectionError);
  int32_t socket = net::TcpAccept(listening);
  net::TcpClose(listening);
  if (socket < 0) return Fail(kConnectionError);
  ChannelClose(channel);
  OpenConnection(channel, socket);
  return true;
}

bool CmdObserva(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  bool keyboard = base::StartsWithUpper(rest, "TECLADO ");
  int channel = 0;
  if (keyboard)
    rest.remove_prefix(8);
  else if (!ReadChannel(rest, channel))
    return false;
  rest = base::TrimView(rest);
  int code = 0;
  if (!ReadTarget(rest, code) || !base::TrimView(rest).empty()) return false;
  bool waiting = false;
  if (keyboard) {
    waiting = screen::KeyAvailable();
  } else {
    const Channel& record = ChannelRecord(channel);
    waiting =
        record.kind == ChannelKind::Network && net::LineReaderHasData(record.connection.reader());
  }
  Variable(code) = waiting ? "1" : "0";
  return true;
}

bool CmdHttp(std::string_view argument) {
  std::string_view valueText = argument;
  std::string value;
  if (!ReadOperand(valueText, value)) return false;
  std::string_view rest = argument;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  Variable(code) = net::UrlEncode(value);
  return true;
}

bool CmdTrazDaRede(std::string_view argument) {
  std::string_view rest = argument;
  std::string address, fileName, click, userAgent, cookie;
  if (!ReadOperand(rest, address) || !ReadOperand(rest, fileName) || !ReadOperand(rest, click) ||
      !ReadOperand(rest, userAgent) || !ReadOperand(rest, cookie))
    return false;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  if (click != "0" && click != "1") return false;
  bool stored = net::HttpDownload(address, fileName, click == "1", userAgent, cookie);
  Variable(code) = stored ? "0" : "1";
  if (stored) return true;
  State().ioStatus = 1;
  return false;
}

bool CmdIp(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  bool local = false;
  if (base::StartsWithUpper(rest, "LOCAL ")) {
    local = true;
    rest.remove_prefix(6);
  } else if (base::StartsWithUpper(rest, "REMOTO ")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  int channel = 0, code = 0;
  if (!ReadChannel(rest, channel) || !ReadTarget(rest, code)) return false;
  int32_t socket = ChannelRecord(channel).connection.socket();
  if (socket < 0) return false;
  std::string dotted;
  bool known =
      net::SocketAddress(socket, local ? net::SocketEnd::Local : net::SocketEnd::Remote, dotted);
  // An end the system cannot report (a peer already gone) reads as the unspecified address.
  Variable(code) = known ? dotted : "0.0.0.0";
  return true;
}

}  // namespace interpreter
