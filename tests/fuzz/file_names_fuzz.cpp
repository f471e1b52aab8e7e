// Fuzz target: names and patterns as BUSCA and the path conversion meet them. Nothing here
// touches the file system: only the conversion as written and the matching run.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp1252.h"
#include "host/fs/path.h"
#include "interpreter/file_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  interpreter::WildcardMatch(pattern, name);
  interpreter::WildcardMatch(name, pattern);

  // A host name that is UTF-8 comes back to the same bytes through the script's form.
  std::string host(name);
  if (host.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return 0;
  std::string converted;
  bool utf8 = base::IsMultiByteUtf8(host) || base::Utf8ToCp1252Exact(host, converted);
  if (utf8 && !host.empty() && host != "." && host != "..") {
    std::string back = host::fs::ToHostPathAsWritten("d/" + host::fs::FromHostPath(host));
    if (back != "d/" + host) std::abort();
  }
  return 0;
}
