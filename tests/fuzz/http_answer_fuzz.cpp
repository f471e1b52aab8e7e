// Fuzz target: the status line, header lines and their numbers, and chunk size lines, as
// a server sends them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bool first = true;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (first) {
      int code = net::ParseStatusCode(line);
      if (code < -1 || code > 999) std::abort();
      first = false;
      continue;
    }
    net::Header header = net::ClassifyHeader(line);
    int64_t number = 0;
    if (header.kind == net::HeaderKind::ContentLength &&
        net::ParseContentLength(header.value, number) && number < 0)
      std::abort();
    if (header.kind == net::HeaderKind::ContentRange &&
        net::ParseContentRangeStart(header.value, number) && number < 0)
      std::abort();
    if (header.kind == net::HeaderKind::TransferEncoding) net::IsChunkedCoding(header.value);
    // Every line as a chunk's size line too.
    if (net::ParseChunkSize(line, number) && (number < 0 || number > (int64_t{1} << 62)))
      std::abort();
  }
  // The progress texts of any sizes a header could announce.
  if (size >= 16) {
    int64_t fileSize, length;
    std::memcpy(&fileSize, data, 8);
    std::memcpy(&length, data + 8, 8);
    if (fileSize >= 0 && length > 0 && length < (int64_t{1} << 62))
      net::ProgressTexts(fileSize, length, 0, data[0] & 1, "f", ',');
  }
  return 0;
}
