// Fuzz target: address splitting and the resolution of Location values against it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string_view address = input.substr(0, cut);
  std::string_view location =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  net::Address parts;
  if (!net::SplitAddress(address, parts)) return 0;
  // What comes out can be sent: a port in range, a path from "/", no byte that splits lines.
  if (parts.port == 0 || parts.path.empty() || parts.path[0] != '/') std::abort();
  for (char c : parts.host + parts.path)
    if (static_cast<unsigned char>(c) < 32) std::abort();
  std::string next = net::ResolveLocation(parts, location);
  net::Address again;
  net::SplitAddress(next, again);
  return 0;
}
