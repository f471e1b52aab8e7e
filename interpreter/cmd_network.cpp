// Network commands: INTERNET, CONECTA, ATIVASSL, SERVE, OBSERVA, HTTP, TRAZDAREDE and IP.
// LE, ESCREVE and FECHA reach connections through the channel table. The network itself
// neither speaks nor reads keys: what the user hears and answers is done here.
#include "interpreter/cmd_network.h"

#include "base/bytes.h"
#include "host/system/locale.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "net/http.h"
#include "net/net.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

constexpr std::string_view kConnectionError = "Erro de conexao";
constexpr std::string_view kPortError = "Erro na porta TCP/IP";

// Speaks and writes the message, then returns false, so a command can fail and report in a single
// `return Fail(...)`.
bool Fail(std::string_view message) {
  speech::WriteLineSpeak(message);
  return false;
}

// Does no range check of its own; every caller passes a channel number that ReadChannel has just
// produced.
Channel& ChannelRecord(int channel) {
  return State().channels[static_cast<size_t>(channel)];
}

// The channel becomes a connection on the socket.
void OpenConnection(int channel, int32_t socket) {
  // Nothing is closed here, so callers first run ChannelClose or close the old connection
  // themselves; otherwise an earlier socket would lose its owner.
  Channel& record = ChannelRecord(channel);
  record.connection.Attach(socket);
  record.kind = ChannelKind::Network;
}

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kSpace = 32;

// Section ORVALO, key TIMEOUT_REDE: an empty setting, or one that ConfigParseInt does not mark as
// whole, gives net::kDefaultReadableWait; a whole number such as 2500 is used as it stands.
int32_t ReadableWaitSetting() {
  std::string setting = screen::ConfigRead("ORVALO", "TIMEOUT_REDE");
  if (setting.empty()) return net::kDefaultReadableWait;
  screen::ConfigNumber number = screen::ConfigParseInt(setting);
  return number.whole ? number.value : net::kDefaultReadableWait;
}

// Only the side effect of KeyAvailable matters here; its answer is dropped. The net layer calls
// this as its look hook while it waits.
void LookAtWindow() {
  screen::KeyAvailable();
}

// The flush makes each line the network reports appear at once rather than when the screen next
// flushes.
void ShowNetworkLine(std::string_view line) {
  screen::ScreenWrite(std::string(line) + "\r\n");
  screen::ScreenFlush();
}

// Asks whether to stop; true when the user answers S.
bool AskToStop() {
  speech::WriteLineSpeak("Deseja parar o download?");
  uint8_t answer = speech::KeyReadEcho();
  screen::ScreenWriteChar(static_cast<char>(answer));
  screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
  // Any answer other than upper or lower S, Enter included, lets the download go on.
  if (answer != 'S' && answer != 's') return false;
  speech::WriteLineSpeak("O download foi interrompido.");
  return true;
}

// A download's voice and keys: the click after each block, Enter for the progress
// report, Space for the click, Esc to ask whether to stop.
class DownloadVoice {
 public:
  // click_ starts from TRAZDAREDE's click operand and can be toggled later; fileName_ is used only
  // in the spoken progress report.
  DownloadVoice(std::string_view fileName, bool click) : fileName_(fileName), click_(click) {}

  // Returns 1 only when the user confirmed stopping with Esc and S, and 0 otherwise. Resuming
  // returns before the keyboard is checked, while Block and Waiting both go on to the key check,
  // so keys are answered even while no data arrives.
  int operator()(const net::DownloadProgress& progress) {
    using Event = net::DownloadProgress::Event;
    switch (progress.event) {
      case Event::Resuming:
        speech::WriteLineSpeak("Retomando download");
        return 0;
      case Event::Block:
        if (click_) speech::Click();
        // An Enter pressed before the body began is answered here, right after the first block.
        if (reportPending_) {
          reportPending_ = false;
          SpeakProgress(progress);
        }
        break;
      case Event::Waiting:
        break;
    }
    if (!screen::KeyAvailable()) return 0;
    return HandleKey(screen::KeyRead(), progress) ? 0 : 1;
  }

 private:
  // One key of the download's own: false when the user chose to stop.
  bool HandleKey(uint8_t key, const net::DownloadProgress& progress) {
    if (key == kEnter) {
      // Before the body there is nothing to report yet: the report follows the first block.
      if (progress.inBody)
        SpeakProgress(progress);
      else
        reportPending_ = true;
    } else if (key == kSpace) {
      // The toggle is read again at the next Block event, so the click stops or starts from the
      // next block.
      click_ = !click_;
    } else if (key == kEscape && AskToStop()) {
      return false;
    }
    return true;
  }

  // The length is passed as unknown through the negated lengthKnown, and the host's decimal
  // separator is passed along; each returned text is spoken in order.
  void SpeakProgress(const net::DownloadProgress& progress) {
    for (const std::string& text :
         net::ProgressTexts(progress.fileBytes, progress.length, progress.resumeOffset,
                            !progress.lengthKnown, fileName_, host::system::DecimalSeparator()))
      speech::Speak(text);
  }

  std::string fileName_;
  bool click_;
  // Set by Enter before the body; cleared and acted on at the next Block.
  bool reportPending_ = false;
};

// Says what went wrong with a download, if anything is to be said.
void SayDownloadOutcome(const net::HttpOutcome& outcome, std::string_view fileName) {
  using net::HttpResult;
  // Results not listed here, success among them, say nothing. For HttpStatus, 400 and 404 have
  // their own sentences; any other status, for example 503, gives the generic "Erro http503.".
  switch (outcome.result) {
    case HttpResult::NoNetwork:
      speech::WriteLineSpeak("Erro! provavelmente, n\xE3o haja conex\xE3o com a internet.");
      break;
    case HttpResult::FileOpenFailed:
      speech::WriteLineSpeak("Erro na abertura do arquivo " + std::string(fileName));
      break;
    case HttpResult::FileWriteFailed:
      speech::WriteLineSpeak("Erro na escrita de arquivo " + std::string(fileName));
      break;
    case HttpResult::TooManyRedirects:
      speech::WriteLineSpeak("Erro http: redirecionamentos demais.");
      break;
    case HttpResult::HttpStatus:
      if (outcome.status == 400)
        speech::WriteLineSpeak("Erro http400:Requisi\xE7\xE3o http n\xE3o foi bem formulada.");
      else if (outcome.status == 404)
        speech::WriteLineSpeak("Erro http404: P\xE1gina n\xE3o encontrada.");
      else
        speech::WriteLineSpeak("Erro http" + base::Decimal(outcome.status) + ".");
      break;
    default:
      break;
  }
}

}  // namespace

// Each network command calls this first, so installing the hooks again on every call is expected.
void NetworkHooksInstall() {
  net::NetHooks hooks;
  hooks.pause = screen::PauseMs;
  hooks.look = LookAtWindow;
  hooks.readableWait = ReadableWaitSetting;
  hooks.showLine = ShowNetworkLine;
  net::NetSetHooks(hooks);
}

// The lambda holds voice by reference; this works because voice lives on this frame for the whole
// HttpDownload call. The outcome is spoken before the result is returned.
bool DownloadSpeaking(std::string_view address, std::string_view fileName, bool click,
                      std::string_view userAgent, std::string_view cookie) {
  NetworkHooksInstall();
  DownloadVoice voice(fileName, click);
  // Adapts DownloadVoice to net::ProgressCallback; its 0 or 1 is handed straight back to
  // HttpDownload.
  net::ProgressCallback progress = [&voice](const net::DownloadProgress& p) { return voice(p); };
  net::HttpOutcome outcome = net::HttpDownload(address, fileName, userAgent, cookie, progress);
  SayDownloadOutcome(outcome, fileName);
  return outcome.succeeded();
}

bool CmdInternet(std::string_view argument) {
  NetworkHooksInstall();
  // Trimmed and upper-cased, so "  inicia " counts as INICIA; any other word makes the command
  // fail.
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

// Form: optional "SSL ", channel, host, port, optional final "&". With "&" failures are quiet:
// ioStatus becomes 1 for a connection failure or 2 for a bad port, and the command still returns
// true. Success sets ioStatus to 0.
bool CmdConecta(std::string_view argument) {
  NetworkHooksInstall();
  InterpreterState& state = State();
  std::string_view rest = base::TrimView(argument);
  if (base::StartsWithUpper(rest, "SSL ")) {
    rest.remove_prefix(4);
    // The request is kept in the shared state, and the connect step below reads it from there.
    state.tlsRequested = true;
  }
  rest = base::TrimView(rest);
  bool quiet = false;
  // The "&" is looked for after "SSL " is removed, for example "SSL 1 host 443 &".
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
  // Host and port are recorded before anything is tried, and a port that is not a number is stored
  // as 0; ATIVASSL dials these later.
  state.lastHost = host;
  // The cast keeps only the low 16 bits: a port of 70000 is stored as 4464.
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
  // By this point the channel has already been closed, so a failed connect leaves it closed.
  if (socket < 0) return connectionFailed();
  OpenConnection(channel, socket);
  // ioStatus changes only in quiet mode; a loud success leaves it as it was.
  if (quiet) state.ioStatus = 0;
  return true;
}

// Dials lastHost and lastPort again with TLS, the values the last CONECTA left. Once a channel has
// been read, the command returns true whether or not the TLS connection was made.
bool CmdAtivaSsl(std::string_view argument) {
  NetworkHooksInstall();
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
  // A channel that was not a network connection is left untouched when TLS fails; it is cleared
  // with ChannelClose only when there is a new socket to put on it.
  if (wasConnection || socket >= 0) {
    if (!wasConnection) ChannelClose(channel);
    OpenConnection(channel, socket);
  }
  return true;
}

// Waits in TcpAccept for a single client and closes the listening socket right after, so each
// SERVE takes one connection. The old channel is closed only after the accept succeeds.
bool CmdServe(std::string_view argument) {
  NetworkHooksInstall();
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

// Forms: "TECLADO <target>" tests the keyboard, and "<channel> <target>" tests the channel. The
// target receives "1" or "0"; a channel that is not a network connection always gives "0", and any
// text after the target fails the command.
bool CmdObserva(std::string_view argument) {
  NetworkHooksInstall();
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

// Both readers start at the beginning of the argument, so the first operand is read once as a
// value and once as the target: the variable is replaced by its URL-encoded form.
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

// Takes five operands and then a target. Click must be exactly "0" or "1". The target gets "0"
// when the file was stored and "1" otherwise; a failure also sets ioStatus to 1 and makes the
// command fail.
bool CmdTrazDaRede(std::string_view argument) {
  std::string_view rest = argument;
  std::string address, fileName, click, userAgent, cookie;
  if (!ReadOperand(rest, address) || !ReadOperand(rest, fileName) || !ReadOperand(rest, click) ||
      !ReadOperand(rest, userAgent) || !ReadOperand(rest, cookie))
    return false;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  if (click != "0" && click != "1") return false;
  bool stored = DownloadSpeaking(address, fileName, click == "1", userAgent, cookie);
  Variable(code) = stored ? "0" : "1";
  if (stored) return true;
  State().ioStatus = 1;
  return false;
}

bool CmdIp(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  bool local = false;
  // The prefix must be followed by a space. LOCAL asks for this end's address, and REMOTO for the
  // peer's.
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
  // A channel without a socket, meaning a negative number, makes the command fail.
  if (socket < 0) return false;
  std::string dotted;
  bool known =
      net::SocketAddress(socket, local ? net::SocketEnd::Local : net::SocketEnd::Remote, dotted);
  // An end the system cannot report (a peer already gone) reads as the unspecified address.
  Variable(code) = known ? dotted : "0.0.0.0";
  return true;
}

}  // namespace interpreter
