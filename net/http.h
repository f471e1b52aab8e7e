// The HTTP/1.1 client: downloads into a file (range resume, redirects, open-ended audio
// streams) and page fetches as text lines. It neither speaks nor reads keys: it reports
// its progress to a callback its caller gives, which may stop it, and returns an outcome
// that says what became of the request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

constexpr size_t kDownloadBlock = 51200;
constexpr int kMaxRedirects = 20;
// The header section of one answer may not be larger than this.
constexpr size_t kMaxHeaderBytes = size_t{1} << 20;
// The length given to an audio answer that announces none.
constexpr int64_t kOpenEndedLength = 999999999;

// The parts of an address.
struct Address {
  bool tls = false;
  std::string host;
  std::string portText;  // as written, or "80" / "443"
  uint16_t port = 0;
  std::string path;  // begins with "/"
};

// Splits an address. False when it has no "://", its port is not a number from 1 to
// 65535, or its host or path holds a control byte (which would split the request).
bool SplitAddress(std::string_view address, Address& parts);

// A Location value as a full address: one with a scheme is kept; one without is taken
// relative to the address it came from.
std::string ResolveLocation(const Address& current, std::string_view location);

// The number formed by the three characters after the status line's first space; -1
// when they are not three digits.
int ParseStatusCode(std::string_view line);

enum class HeaderKind : uint8_t {
  Other,
  Location,
  ContentType,
  ContentLength,
  ContentRange,
  TransferEncoding
};
struct Header {
  HeaderKind kind = HeaderKind::Other;
  std::string value;  // trimmed
};
Header ClassifyHeader(std::string_view line);

// A Content-Length value: decimal digits only, within 64 bits.
bool ParseContentLength(std::string_view value, int64_t& length);
// The first byte position of a Content-Range value ("bytes 1000-1999/2000").
bool ParseContentRangeStart(std::string_view value, int64_t& start);

// Whether a Transfer-Encoding value ends in the chunked coding (the body is then chunks).
bool IsChunkedCoding(std::string_view value);

// The size of a chunk from its size line (hexadecimal digits, then nothing, or blanks and
// extensions after ";"); false when the line is not one or the size passes 2^62.
bool ParseChunkSize(std::string_view line, int64_t& size);

// The Host header's value: the host, and the port when it is not the scheme's own.
std::string HostHeaderValue(const Address& parts);

// The general floating format with 3 significant digits, an exponent written as "E"
// and its decimal number ("1E3", "1.5E-5"), and the given decimal separator.
std::string FormatGeneral3(double value, char separator);

// The texts spoken, in order, for the progress report of a download.
std::vector<std::string> ProgressTexts(int64_t fileSize, int64_t length, int64_t resumeOffset,
                                       bool openEnded, std::string_view fileName, char separator);

// What became of a download or a page fetch.
enum class HttpResult : uint8_t {
  Stored,            // the whole resource is in the file
  StreamEnded,       // an open-ended audio stream ended, by the server or the caller
  Stopped,           // the caller stopped a resource that has an end
  BadAddress,        // an empty address or file name, or one that does not split
  NoNetwork,         // the socket library did not start
  ConnectFailed,     // the connection or the TLS handshake failed
  FileOpenFailed,    // the file could not be opened or made
  FileWriteFailed,   // a write to the file failed
  HttpStatus,        // an answer that is neither the resource nor the part asked for
  TooManyRedirects,  // more than kMaxRedirects
  BadAnswer,         // no status, a header section cut or refused, a part elsewhere
  Cut,               // the body ended short of its end, or its chunks were malformed
};

struct HttpOutcome {
  HttpResult result = HttpResult::BadAddress;
  int status = -1;        // of the last answer; -1 when none had a number
  int64_t bodyBytes = 0;  // body bytes the last answer brought to the file
  int64_t fileBytes = 0;  // bytes in the file at the end
  Address address;        // the last address asked for
  bool succeeded() const {
    return result == HttpResult::Stored || result == HttpResult::StreamEnded;
  }
};

// Where a download stands, for its caller's progress report.
struct DownloadProgress {
  enum class Event : uint8_t {
    Waiting,   // nothing has come for a moment
    Resuming,  // the server sends the rest of the file that is there
    Block,     // a block of the body went to the file
  };
  Event event = Event::Waiting;
  bool inBody = false;       // the body has begun
  int64_t fileBytes = 0;     // in the file now (0 while a whole answer has not replaced it)
  int64_t length = 0;        // of the body; 0 when not known
  int64_t resumeOffset = 0;  // where the body goes on in the file
  bool lengthKnown = false;
};
// Called while a request waits and after every block; a non-zero answer stops it.
using ProgressCallback = std::function<int(const DownloadProgress&)>;

// Downloads address into the file, byte for byte whatever the body's framing (a length,
// chunks, or the connection's end), resuming a file that is there. The cookie goes only
// to the address's own host and port, and never over plain HTTP once a redirect left
// HTTPS. progress may be empty.
HttpOutcome HttpDownload(std::string_view address, std::string_view fileName,
                         std::string_view userAgent, std::string_view cookie,
                         const ProgressCallback& progress);

// Stores a page's body in the file as text lines (each ended by CR LF, and one more empty
// line at the end). An empty address asks for "/", an empty file name is "index.html".
HttpOutcome HttpFetchPage(std::string_view address, std::string_view fileName,
                          std::string_view userAgent, std::string_view cookie,
                          const ProgressCallback& progress);

// Every byte but ASCII letters, digits and "-._~" becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view text);

}  // namespace net
