// The HTTP client: address splitting, the request, the status and header lines, the
// body by its framing, the progress texts, and page fetches.
#include "net/http.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/bytes.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "net/net.h"

namespace net {
namespace {

using host::fs::File;

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
  });
}

bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (!base::IsDigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// The value of "Name: value" when the line's name is the given one in any case.
bool HeaderValue(std::string_view line, std::string_view upperName, std::string& value) {
  if (line.size() <= upperName.size() || line[upperName.size()] != ':') return false;
  if (!base::StartsWithUpper(line, upperName)) return false;
  value = base::Trim(line.substr(upperName.size() + 1));
  return true;
}

// A connection that closes (ending its TLS session) when the request is done.
class Connection {
 public:
  explicit Connection(int32_t socket) : socket_(socket), reader_(LineReaderNew(socket)) {}
  ~Connection() {
    LineReaderFree(reader_);
    TcpClose(socket_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int32_t socket() const { return socket_; }
  LineReader* reader() const { return reader_.get(); }

 private:
  int32_t socket_;
  std::unique_ptr<LineReader> reader_;
};

// Counts one start of the socket library for the life of a request.
class NetSession {
 public:
  NetSession() : started_(NetStart()) {}
  ~NetSession() {
    if (started_) NetStop();
  }
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

int32_t Connect(const Address& parts) {
  return parts.tls ? TlsConnect(parts.host, parts.port) : TcpConnect(parts.host, parts.port);
}

bool SendLines(int32_t socket, const std::vector<std::string>& lines) {
  bool ok = true;
  for (const std::string& line : lines) ok = TcpSendLine(socket, line) && ok;
  return ok;
}

// How an answer's body ends.
enum class Framing : uint8_t { Length, Chunked, UntilClose };

// A chunk's size line or a trailer line may not be longer than this.
constexpr size_t kMaxFramingLine = 4096;
// Nor may the trailer section be.
constexpr size_t kMaxTrailerBytes = size_t{1} << 16;

// The bytes of a body as its framing gives them, without the framing.
class BodyReader {
 public:
  BodyReader(LineReader* reader, Framing framing, int64_t length, const IdleCheck* idle)
      : reader_(reader),
        framing_(framing),
        left_(framing == Framing::Length ? length : 0),
        idle_(idle) {
    if (framing == Framing::Length && length == 0) state_ = State::Done;
  }

  // Up to size bytes of the body; fewer only when it ended, failed or the wait for it was
  // abandoned (finished() then says so).
  size_t Read(char* out, size_t size) {
    size_t got = 0;
    while (got < size && state_ == State::Going) {
      if (framing_ == Framing::Chunked && left_ == 0) {
        if (!NextChunk()) state_ = State::Failed;
        continue;
      }
      size_t wanted = size - got;
      if (framing_ != Framing::UntilClose)
        wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wanted), left_));
      size_t taken = LineReaderTake(reader_, out + got, wanted, idle_);
      got += taken;
      if (framing_ != Framing::UntilClose) left_ -= static_cast<int64_t>(taken);
      if (taken < wanted) {
        // The connection ended: the end of a body that runs to it, if it ended in order.
        state_ =
            framing_ == Framing::UntilClose && reader_->count == 0 ? State::Done : State::Failed;
      } else if (framing_ == Framing::Length && left_ == 0) {
        state_ = State::Done;
      }
    }
    return got;
  }

  bool finished() const { return state_ != State::Going; }
  bool complete() const { return state_ == State::Done; }

 private:
  enum class State : uint8_t { Going, Done, Failed };

  // One line of the chunk framing, which must end in LF (one CR before it is dropped).
  bool FramingLine(std::string& line) {
    line.clear();
    while (line.size() <= kMaxFramingLine) {
      char c = 0;
      if (LineReaderTake(reader_, &c, 1, idle_) != 1) return false;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line += c;
    }
    return false;
  }

  // Ends the chunk before (its data must be followed by a line end) and reads the next
  // size; at the last chunk, its trailer section, which ends the body.
  bool NextChunk() {
    std::string line;
    if (!firstChunk_ && (!FramingLine(line) || !line.empty())) return false;
    firstChunk_ = false;
    int64_t size = 0;
    if (!FramingLine(line) || !ParseChunkSize(line, size)) return false;
    if (size > 0) {
      left_ = size;
      return true;
    }
    size_t trailer = 0;
    do {
      if (!FramingLine(line)) return false;
      trailer += line.size() + 2;
      if (trailer > kMaxTrailerBytes) return false;
    } while (!line.empty());
    state_ = State::Done;
    return true;
  }

  LineReader* reader_;
  Framing framing_;
  int64_t left_;  // bytes still due: of the body (Length) or of the current chunk
  const IdleCheck* idle_;
  State state_ = State::Going;
  bool firstChunk_ = true;
};

// Sends a GET request for the address's path with the header lines and the blank line
// that ends them.
void SendRequest(int32_t socket, const Address& parts, const std::vector<std::string>& headers) {
  std::vector<std::string> lines = {"GET " + parts.path + " HTTP/1.1"};
  lines.insert(lines.end(), headers.begin(), headers.end());
  lines.emplace_back();
  SendLines(socket, lines);
}

// One download: its file, its counts, and the caller's progress callback.
class Download {
 public:
  Download(std::string_view fileName, std::string_view userAgent, std::string_view cookie,
           const ProgressCallback& progress)
      : hostPath_(host::fs::ToHostPath(fileName)),
        userAgent_(userAgent),
        cookie_(cookie),
        progress_(progress) {}

  HttpOutcome Run(std::string_view address) {
    std::string current(address);
    for (int redirects = 0;; ++redirects) {
      if (!SplitAddress(current, outcome_.address)) return Finish(HttpResult::BadAddress);
      const Address& parts = outcome_.address;
      if (redirects == 0) cookieFor_ = parts;
      leftTls_ = leftTls_ || (redirects > 0 && !parts.tls && cookieFor_.tls);
      std::string next;
      redirect_ = false;
      HttpResult result = Request(parts, next);
      if (!redirect_) return Finish(result);
      if (redirects >= kMaxRedirects) return Finish(HttpResult::TooManyRedirects);
      current = ResolveLocation(parts, next);
    }
  }

 private:
  HttpOutcome Finish(HttpResult result) {
    outcome_.result = result;
    file_.Close();
    int64_t size = 0;
    if (host::fs::EntryExists(hostPath_)) {
      File file;
      if (file.Open(hostPath_, File::Mode::Read) == host::fs::kIoOk) file.Size(size);
    }
    outcome_.fileBytes = size;
    return outcome_;
  }

  // The cookie was given for the first address: another host or port never gets it, nor
  // does plain HTTP after HTTPS.
  bool CookieGoesTo(const Address& parts) const {
    return !cookie_.empty() && !leftTls_ && parts.port == cookieFor_.port &&
           base::UpperLatin1(parts.host) == base::UpperLatin1(cookieFor_.host) &&
           (parts.tls || !cookieFor_.tls);
  }

  // One request; with redirect_ set, location is the next address to ask.
  HttpResult Request(const Address& parts, std::string& location) {
    NetSession net;
    if (!net.started()) return HttpResult::NoNetwork;
    // A file already there is resumed from its size.
    file_.Close();
    resumeOffset_ = 0;
    bool exists = host::fs::EntryExists(hostPath_);
    std::vector<std::string> lines = {"User-Agent: " + userAgent_, "Accept: */*",
                                      "Host: " + HostHeaderValue(parts), "Connection: close"};
    // The connection comes first: a server that cannot be reached leaves the file alone.
    int32_t socket = Connect(parts);
    if (socket < 0) return HttpResult::ConnectFailed;
    auto connection = std::make_unique<Connection>(socket);
    if (exists) {
      if (file_.Open(hostPath_, File::Mode::Append) != host::fs::kIoOk ||
          file_.Size(resumeOffset_) != host::fs::kIoOk)
        return HttpResult::FileOpenFailed;
      lines.push_back("Range: bytes=" + base::Decimal(resumeOffset_) + "-");
    }
    if (CookieGoesTo(parts)) lines.push_back("Cookie: " + cookie_);
    SendRequest(socket, parts, lines);

    LineReader* reader = connection->reader();
    IdleCheck idle = [this] { return Report(DownloadProgress::Event::Waiting); };
    std::string line;
    if (!LineReaderReadLine(reader, line, 0, &idle) && stopped_) return HttpResult::Stopped;
    int status = ParseStatusCode(line);
    outcome_.status = status;
    // 400 and 404 are answered at once, whatever follows.
    if (status == 400 || status == 404) return HttpResult::HttpStatus;
    // The file is replaced only once the whole header section has come: an answer cut
    // short before its body must not cost the part already saved.
    if (status == 206 && exists && !Report(DownloadProgress::Event::Resuming))
      return HttpResult::Stopped;

    std::string contentType;
    int64_t length = 0;
    bool lengthGiven = false;
    bool coded = false, chunked = false;
    size_t headerBytes = 0;
    while (true) {
      // A connection that ends inside the header section gave no answer to act on.
      if (LineReaderReadLineUpTo(reader, line, 0, kMaxHeaderBytes, &idle) != LineResult::Line)
        return stopped_ ? HttpResult::Stopped : HttpResult::BadAnswer;
      if (line.empty()) break;
      headerBytes += line.size();
      if (headerBytes > kMaxHeaderBytes) return HttpResult::BadAnswer;
      Header header = ClassifyHeader(line);
      switch (header.kind) {
        case HeaderKind::Location:
          location = header.value;
          redirect_ = true;
          return HttpResult::Stored;
        case HeaderKind::ContentType:
          contentType = header.value;
          break;
        case HeaderKind::ContentLength:
          if (!ParseContentLength(header.value, length)) return HttpResult::BadAnswer;
          lengthGiven = true;
          break;
        case HeaderKind::TransferEncoding:
          coded = true;
          chunked = IsChunkedCoding(header.value);
          break;
        case HeaderKind::ContentRange: {
          // A part that does not start where the file ends would corrupt it.
          int64_t start = 0;
          if (status == 206 && ParseContentRangeStart(header.value, start) &&
              start != resumeOffset_)
            return HttpResult::BadAnswer;
          break;
        }
        case HeaderKind::Other:
          break;
      }
    }
    // Only a whole resource, or the part that continues an existing file, is stored.
    if (status != 200 && !(status == 206 && exists))
      return status >= 0 ? HttpResult::HttpStatus : HttpResult::BadAnswer;

    // A whole answer replaces the file when its first byte is in hand, so an answer that
    // brings nothing leaves the part saved before as it was.
    replacePending_ = status == 200;
    if (replacePending_) resumeOffset_ = 0;
    // Chunks when the coding says so; otherwise the length; otherwise (or under another
    // coding) the body runs to the connection's end.
    Framing framing = chunked                 ? Framing::Chunked
                      : lengthGiven && !coded ? Framing::Length
                                              : Framing::UntilClose;
    lengthKnown_ = framing == Framing::Length;
    length_ = lengthKnown_ ? length : 0;
    // Audio without a length is a stream to record until it stops or the user stops it.
    openEnded_ =
        !lengthKnown_ && base::UpperLatin1(std::string_view(contentType).substr(0, 5)) == "AUDIO";
    return Body(reader, framing);
  }

  HttpResult Body(LineReader* reader, Framing framing) {
    IdleCheck idle = [this] { return Report(DownloadProgress::Event::Waiting); };
    BodyReader body(reader, framing, length_, &idle);
    std::unique_ptr<char[]> block(new char[kDownloadBlock]);
    inBody_ = true;
    while (!body.finished()) {
      size_t taken = body.Read(block.get(), kDownloadBlock);
      if (taken > 0 && !ReplaceIfPending()) return HttpResult::FileOpenFailed;
      // Bytes of a block cut short are kept too, so a resumed download loses nothing.
      if (taken > 0 && file_.Write(std::string_view(block.get(), taken)) != host::fs::kIoOk) {
        file_.Close();
        return HttpResult::FileWriteFailed;
      }
      outcome_.bodyBytes += static_cast<int64_t>(taken);
      if (taken == 0 || stopped_) break;
      if (!Report(DownloadProgress::Event::Block)) break;
    }
    inBody_ = false;
    // Stopped by the user, only an open-ended stream is whole; one that runs to the
    // connection's end is whole however that end came; anything else when its framing
    // says it ended.
    HttpResult result = stopped_ ? (openEnded_ ? HttpResult::StreamEnded : HttpResult::Stopped)
                        : openEnded_ && framing == Framing::UntilClose ? HttpResult::StreamEnded
                        : body.complete()
                            ? (openEnded_ ? HttpResult::StreamEnded : HttpResult::Stored)
                            : HttpResult::Cut;
    bool complete = result == HttpResult::Stored || result == HttpResult::StreamEnded;
    // A whole answer with an empty body is an empty file.
    if (complete && !ReplaceIfPending()) return HttpResult::FileOpenFailed;
    if (file_.Close() != host::fs::kIoOk) return HttpResult::FileWriteFailed;
    return result;
  }

  // Empties the file for a whole answer, once; false when it cannot be made.
  bool ReplaceIfPending() {
    if (!replacePending_) return true;
    replacePending_ = false;
    file_.Close();
    return file_.Open(hostPath_, File::Mode::Replace) == host::fs::kIoOk;
  }

  // Tells the caller where the download stands; false when it asked to stop.
  bool Report(DownloadProgress::Event event) {
    if (stopped_) return false;
    if (!progress_) return true;
    DownloadProgress progress;
    progress.event = event;
    progress.inBody = inBody_;
    if (!replacePending_ && file_.IsOpen()) file_.Size(progress.fileBytes);
    progress.length = length_;
    progress.resumeOffset = resumeOffset_;
    progress.lengthKnown = lengthKnown_;
    if (progress_(progress) != 0) stopped_ = true;
    return !stopped_;
  }

  std::string hostPath_;
  std::string userAgent_;
  std::string cookie_;
  const ProgressCallback& progress_;
  File file_;
  HttpOutcome outcome_;
  int64_t resumeOffset_ = 0;
  int64_t length_ = 0;
  bool lengthKnown_ = false;
  bool openEnded_ = false;
  bool replacePending_ = false;
  bool inBody_ = false;
  bool stopped_ = false;
  bool redirect_ = false;
  Address cookieFor_;
  bool leftTls_ = false;
};

}  // namespace

bool SplitAddress(std::string_view address, Address& parts) {
  parts = Address{};
  parts.tls = base::StartsWithUpper(address, "HTTPS");
  size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string rest(address.substr(scheme + 3, 999));
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    size_t slash = rest.find('/', colon + 1);
    parts.portText =
        rest.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
    std::string marker = ":" + parts.portText;
    for (size_t at = rest.find(marker); at != std::string::npos; at = rest.find(marker, at))
      rest.erase(at, marker.size());
  }
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    parts.host = rest.substr(0, slash);
    parts.path = rest.substr(slash);
  } else {
    parts.host = rest;
    parts.path = "/";
  }
  if (parts.portText.empty()) parts.portText = parts.tls ? "443" : "80";
  if (HasControlByte(parts.host) || HasControlByte(parts.path)) return false;
  return ParsePort(parts.portText, parts.port);
}

std::string ResolveLocation(const Address& current, std::string_view location) {
  std::string_view value = base::TrimView(location);
  size_t scheme = value.find("://");
  if (scheme != std::string_view::npos && scheme > 0 &&
      std::all_of(value.begin(), value.begin() + static_cast<ptrdiff_t>(scheme), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return base::IsAsciiLetter(b) || base::IsDigit(b) || c == '+' || c == '-' || c == '.';
      }))
    return std::string(value);
  std::string schemeText = current.tls ? "https" : "http";
  if (value.substr(0, 2) == "//") return schemeText + ":" + std::string(value);
  std::string origin = schemeText + "://" + current.host + ":" + current.portText;
  if (!value.empty() && value[0] == '/') return origin + std::string(value);
  // A relative reference continues the folder of the current path.
  std::string_view path = current.path;
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  return origin + std::string(path) + std::string(value);
}

int ParseStatusCode(std::string_view line) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return -1;
  int code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    auto b = static_cast<unsigned char>(line[i]);
    if (!base::IsDigit(b)) return -1;
    code = code * 10 + (b - '0');
  }
  return code;
}

Header ClassifyHeader(std::string_view line) {
  Header header;
  if (HeaderValue(line, "LOCATION", header.value))
    header.kind = HeaderKind::Location;
  else if (HeaderValue(line, "CONTENT-TYPE", header.value))
    header.kind = HeaderKind::ContentType;
  else if (HeaderValue(line, "CONTENT-LENGTH", header.value))
    header.kind = HeaderKind::ContentLength;
  else if (HeaderValue(line, "CONTENT-RANGE", header.value))
    header.kind = HeaderKind::ContentRange;
  else if (HeaderValue(line, "TRANSFER-ENCODING", header.value))
    header.kind = HeaderKind::TransferEncoding;
  else
    header.value.clear();
  return header;
}

bool ParseContentLength(std::string_view value, int64_t& length) {
  value = base::TrimView(value);
  if (value.empty()) return false;
  int64_t result = 0;
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (!base::IsDigit(b)) return false;
    if (result > (std::numeric_limits<int64_t>::max() - (b - '0')) / 10) return false;
    result = result * 10 + (b - '0');
  }
  length = result;
  return true;
}

bool ParseContentRangeStart(std::string_view value, int64_t& start) {
  value = base::TrimView(value);
  if (!base::StartsWithUpper(value, "BYTES")) return false;
  value = base::TrimView(value.substr(5));
  size_t dash = value.find('-');
  if (dash == std::string_view::npos) return false;
  return ParseContentLength(value.substr(0, dash), start);
}

bool IsChunkedCoding(std::string_view value) {
  std::string_view last = value.substr(value.rfind(',') + 1);
  return base::UpperLatin1(base::TrimView(last)) == "CHUNKED";
}

bool ParseChunkSize(std::string_view line, int64_t& size) {
  size_t at = 0;
  int64_t value = 0;
  for (; at < line.size(); ++at) {
    char c = line[at];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) break;
    if (value > (int64_t{1} << 58)) return false;
    value = value * 16 + digit;
  }
  if (at == 0) return false;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] != ';') return false;
  size = value;
  return true;
}

std::string HostHeaderValue(const Address& parts) {
  uint16_t own = parts.tls ? 443 : 80;
  return parts.port == own ? parts.host : parts.host + ":" + base::Decimal(parts.port);
}

std::string FormatGeneral3(double value, char separator) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3g", value);
  std::string formatted(text);
  size_t exponent = formatted.find('e');
  if (exponent != std::string::npos) {
    int power = std::atoi(formatted.c_str() + exponent + 1);
    formatted = formatted.substr(0, exponent) + "E" + std::to_string(power);
  }
  std::replace(formatted.begin(), formatted.end(), '.', separator);
  return formatted;
}

std::vector<std::string> ProgressTexts(int64_t fileSize, int64_t length, int64_t resumeOffset,
                                       bool openEnded, std::string_view fileName, char separator) {
  constexpr int64_t kGiga = 1073741824, kMega = 1048576, kKilo = 1024;
  std::vector<std::string> texts;
  if (openEnded) {
    texts.push_back(base::Decimal(fileSize) + " bytes escritos em disco.");
  } else {
    texts.emplace_back("Recebidos: ");
    int64_t total = length + resumeOffset;
    double share = total > 0 ? static_cast<double>(fileSize) / static_cast<double>(total) : 0.0;
    std::string percent = FormatGeneral3(share * 100, separator);
    percent = percent.substr(0, percent.find('E'));
    std::string of = total >= kGiga   ? base::Decimal(total / kGiga) + "GB."
                     : total >= kMega ? base::Decimal(total / kMega) + "MB."
                     : total >= kKilo ? base::Decimal(total / kKilo) + "KB."
                                      : base::Decimal(total) + "Bytes.";
    texts.push_back(percent + "% de " + of);
  }
  auto size = static_cast<double>(fileSize);
  if (fileSize >= kGiga)
    texts.push_back(FormatGeneral3(size / kGiga, separator) + " GigaBytes gravados.");
  else if (fileSize >= kMega)
    texts.push_back(FormatGeneral3(size / kMega, separator) + " MegaBytes gravados.");
  else if (fileSize >= kKilo)
    texts.push_back(FormatGeneral3(size / kKilo, separator) + " KBytes gravados.");
  else
    texts.push_back(FormatGeneral3(size, separator) + " Bytes gravados.");
  texts.push_back("Arquivo: " + std::string(fileName));
  texts.emplace_back();  // flushes the speech
  return texts;
}

HttpOutcome HttpDownload(std::string_view address, std::string_view fileName,
                         std::string_view userAgent, std::string_view cookie,
                         const ProgressCallback& progress) {
  if (address.empty() || fileName.empty()) return HttpOutcome{};
  Download download(fileName, userAgent, cookie, progress);
  return download.Run(address);
}

HttpOutcome HttpFetchPage(std::string_view address, std::string_view fileName,
                          std::string_view userAgent, std::string_view cookie,
                          const ProgressCallback& progress) {
  HttpOutcome outcome;
  std::string name = fileName.empty() ? std::string("index.html") : std::string(fileName);
  std::string_view target = address.empty() ? std::string_view("/") : address;
  File file;
  if (file.Open(host::fs::ToHostPath(name), File::Mode::Replace) != host::fs::kIoOk) {
    outcome.result = HttpResult::FileOpenFailed;
    return outcome;
  }
  if (!SplitAddress(target, outcome.address)) return outcome;
  const Address& parts = outcome.address;
  NetSession net;
  if (!net.started()) {
    outcome.result = HttpResult::NoNetwork;
    return outcome;
  }
  std::vector<std::string> lines = {"Host: " + HostHeaderValue(parts),
                                    "User-Agent: " + std::string(userAgent), "Connection: close",
                                    "Accept-Language: pt-br", "UA-CPU: x86"};
  if (!cookie.empty()) lines.push_back("Cookie: " + std::string(cookie));
  int32_t socket = Connect(parts);
  if (socket < 0) {
    outcome.result = HttpResult::ConnectFailed;
    return outcome;
  }
  auto connection = std::make_unique<Connection>(socket);
  SendRequest(socket, parts, lines);
  bool stopped = false;
  IdleCheck idle = [&] {
    if (!stopped && progress && progress(DownloadProgress{}) != 0) stopped = true;
    return !stopped;
  };
  std::string line;
  // The status and header lines are skipped unread.
  while (LineReaderReadLine(connection->reader(), line, 0, &idle) && !line.empty()) {
  }
  outcome.result = HttpResult::Stopped;
  if (stopped) return outcome;
  while (LineReaderReadLine(connection->reader(), line, 0, &idle)) {
    if (file.Write(line + "\r\n") != host::fs::kIoOk) {
      outcome.result = HttpResult::FileWriteFailed;
      return outcome;
    }
    outcome.bodyBytes += static_cast<int64_t>(line.size()) + 2;
  }
  if (stopped) return outcome;
  file.Write(line + "\r\n");
  outcome.result = HttpResult::Stored;
  return outcome;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (base::IsAsciiLetter(b) || base::IsDigit(b) || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[b >> 4];
      encoded += kHex[b & 15];
    }
  }
  return encoded;
}

}  // namespace net
