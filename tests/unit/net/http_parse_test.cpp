// The HTTP client's pure parts: addresses, status and header lines, numbers, the
// progress texts and percent-encoding.
#include <gtest/gtest.h>

#include "net/http.h"
#include "support/cases.h"

namespace {

// The expected result for one address. The fields after ok are checked only when splitting
// succeeds.
struct SplitCase {
  const char* address;
  bool ok;
  bool tls;
  const char* host;
  const char* portText;
  int port;
  const char* path;
};

TEST(HttpAddress, SplitsAsTheClientNeeds) {
  // Any scheme other than https, ftp included, gets no TLS and port 80. Only the 0 and 70000 ports
  // are shown being rejected as out of range.
  const SplitCase cases[] = {
      {"http://example.com", true, false, "example.com", "80", 80, "/"},
      {"HTTPS://example.com/a/b?c=d", true, true, "example.com", "443", 443, "/a/b?c=d"},
      {"hTtPs://h:8443/x", true, true, "h", "8443", 8443, "/x"},
      {"http://h:8080/x", true, false, "h", "8080", 8080, "/x"},
      // The colon and the port go wherever they occur together.
      {"http://h:8080/x:8080/y", true, false, "h", "8080", 8080, "/x/y"},
      {"http://127.0.0.1:81", true, false, "127.0.0.1", "81", 81, "/"},
      {"ftp://h/x", true, false, "h", "80", 80, "/x"},
      // Faults: no "://", a port that is not a number or out of range, control bytes.
      {"example.com/x", false, false, "", "", 0, ""},
      {"", false, false, "", "", 0, ""},
      {"http://h:abc/x", false, false, "", "", 0, ""},
      {"http://h:70000/x", false, false, "", "", 0, ""},
      {"http://h:0/x", false, false, "", "", 0, ""},
      {"http://user:pass@h/x", false, false, "", "", 0, ""},
      {"http://h/x\r\nEvil: 1", false, false, "", "", 0, ""},
      {"http://h\n/x", false, false, "", "", 0, ""},
  };
  testing_support::ForEachCase(cases, &SplitCase::address, [&](const SplitCase& c) {
    net::Address parts;
    bool ok = net::SplitAddress(c.address, parts);
    EXPECT_EQ(ok, c.ok);
    // When splitting fails, the parts are not checked.
    if (!ok) return;
    EXPECT_EQ(parts.tls, c.tls);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.portText, c.portText);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
  });
}

TEST(HttpAddress, KeepsAtMost999CharactersAfterTheScheme) {
  net::Address parts;
  std::string address = "http://h/" + std::string(2000, 'a');
  ASSERT_TRUE(net::SplitAddress(address, parts));
  EXPECT_EQ(parts.host.size() + parts.path.size(), 999u);
}

TEST(HttpAddress, LocationsResolveAgainstTheCurrentAddress) {
  net::Address current;
  // Every relative Location below is resolved against this address: scheme https, host h, port
  // 8443, directory /dir/.
  ASSERT_TRUE(net::SplitAddress("https://h:8443/dir/page.html?q=1", current));
  using Location = std::pair<const char*, const char*>;
  // Surrounding spaces are trimmed. A bare name replaces the last path segment and drops the
  // query. "//" keeps only the scheme, so the port also goes. A "://" inside the query does not
  // make a Location absolute.
  const Location cases[] = {
      {"http://other/x", "http://other/x"}, {"  https://other:1/x  ", "https://other:1/x"},
      {"/abs/y", "https://h:8443/abs/y"},   {"rel.mp3", "https://h:8443/dir/rel.mp3"},
      {"//cdn/z", "https://cdn/z"},         {"/go?to=http://x/", "https://h:8443/go?to=http://x/"},
  };
  testing_support::ForEachCase(cases, &Location::first, [&](const Location& c) {
    EXPECT_EQ(net::ResolveLocation(current, c.first), c.second);
  });
}

TEST(HttpLines, StatusCodeIsTheThreeCharactersAfterTheFirstSpace) {
  using StatusLine = std::pair<const char*, int>;
  // Only three characters are read, so "2000" gives 200. A second space puts a space in the code,
  // giving -1. The literal is split after \x00 so the escape does not swallow the '1'; the const
  // char* then ends at the NUL, leaving "X 3" with too few characters.
  const StatusLine cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.0 404", 404},
      {"HTTP/1.1 2000", 200},
      {"HTTP/1.1 abc OK", -1},
      {"HTTP/1.1 20", -1},
      {"HTTP/1.1", -1},
      {"", -1},
      {"X 3\x00"
       "1 y",
       -1},
      {"HTTP/1.1  200", -1},
  };
  testing_support::ForEachCase(cases, &StatusLine::first, [](const StatusLine& c) {
    EXPECT_EQ(net::ParseStatusCode(c.first), c.second);
  });
}

TEST(HttpLines, HeadersByName) {
  struct Case {
    const char* line;
    net::HeaderKind kind;
    const char* value;
  };
  // Names match regardless of case but must match whole, so a longer name or a prefix gives Other
  // with an empty value. Spaces around the value are trimmed.
  const Case cases[] = {
      {"Location: http://x/", net::HeaderKind::Location, "http://x/"},
      {"LOCATION:http://x/", net::HeaderKind::Location, "http://x/"},
      {"content-type:  audio/mpeg ", net::HeaderKind::ContentType, "audio/mpeg"},
      {"Content-Length: 12", net::HeaderKind::ContentLength, "12"},
      {"Content-Range: bytes 5-9/10", net::HeaderKind::ContentRange, "bytes 5-9/10"},
      {"Locations: x", net::HeaderKind::Other, ""},
      {"Content-Typex: a", net::HeaderKind::Other, ""},
      {"X-Location: y", net::HeaderKind::Other, ""},
      {"", net::HeaderKind::Other, ""},
  };
  testing_support::ForEachCase(cases, &Case::line, [&](const Case& c) {
    net::Header header = net::ClassifyHeader(c.line);
    EXPECT_EQ(header.kind, c.kind);
    EXPECT_EQ(header.value, c.value);
  });
}

TEST(HttpLines, ContentLengthIsADecimalWithin64Bits) {
  using Length = std::pair<const char*, int64_t>;
  const Length good[] = {
      {"0", 0}, {"12", 12}, {" 51200 ", 51200}, {"9223372036854775807", INT64_MAX}};
  testing_support::ForEachCase(good, &Length::first, [](const Length& c) {
    int64_t length = -1;
    EXPECT_TRUE(net::ParseContentLength(c.first, length));
    EXPECT_EQ(length, c.second);
  });
  // Signs, inner spaces, trailing letters, hexadecimal and values past 64 bits all fail.
  for (const char* text : {"", "-1", "+5", "12abc", "1 2", "9223372036854775808",
                           "1000000000000000000000000000000", "0x10"}) {
    int64_t length = 0;
    EXPECT_FALSE(net::ParseContentLength(text, length)) << text;
  }
  int64_t start = 0;
  // The start is the first number after "bytes "; any other unit fails.
  EXPECT_TRUE(net::ParseContentRangeStart("bytes 1000-1999/2000", start));
  EXPECT_EQ(start, 1000);
  EXPECT_FALSE(net::ParseContentRangeStart("items 1-2/3", start));
}

TEST(HttpProgress, GeneralFormatWithThreeDigits) {
  using General = std::tuple<double, char, const char*>;
  // The values are kept to three significant digits with trailing zeros dropped: 99.99 rounds to
  // "100" and 1020 becomes "1.02E3". The exponent has no plus sign and no padding, and the
  // separator is used as the decimal mark.
  const General cases[] = {
      {1.5, ',', "1,5"},         {1.5, '.', "1.5"},      {100, ',', "100"},
      {99.99, ',', "100"},       {33.3333, ',', "33,3"}, {0, ',', "0"},
      {1000, '.', "1E3"},        {1020, '.', "1.02E3"},  {0.00001, '.', "1E-5"},
      {0.000015, ',', "1,5E-5"},
  };
  testing_support::ForEachCase(
      cases, [](const General& c) { return std::pair(std::get<0>(c), std::get<1>(c)); },
      [](const General& c) {
        const auto& [value, separator, text] = c;
        EXPECT_EQ(net::FormatGeneral3(value, separator), text);
      });
}

TEST(HttpProgress, TextsOfTheReport) {
  using Texts = std::vector<std::string>;
  // 1536 of 3072 bytes is 50%. The total is shown in whole units, here 3KB, and the amount written
  // as 1,5 KBytes with the comma as separator.
  EXPECT_EQ(net::ProgressTexts(1536, 3072, 0, false, "a.mp3", ','),
            (Texts{"Recebidos: ", "50% de 3KB.", "1,5 KBytes gravados.", "Arquivo: a.mp3", ""}));
  // Below 1024, amounts stay in bytes: "1000Bytes".
  EXPECT_EQ(net::ProgressTexts(500, 1000, 0, false, "x", '.'),
            (Texts{"Recebidos: ", "50% de 1000Bytes.", "500 Bytes gravados.", "Arquivo: x", ""}));
  // The percentage of the whole file, the resumed part included.
  EXPECT_EQ(net::ProgressTexts(3 * 1048576, 1048576, 3 * 1048576, false, "f", '.'),
            (Texts{"Recebidos: ", "75% de 4MB.", "3 MegaBytes gravados.", "Arquivo: f", ""}));
  // An exponent is dropped from the percentage.
  EXPECT_EQ(net::ProgressTexts(1, 5000000000, 0, false, "g", '.')[1], "2% de 4GB.");
  EXPECT_EQ(net::ProgressTexts(int64_t{3} << 30, int64_t{4} << 30, 0, false, "g", '.')[2],
            "3 GigaBytes gravados.");
  // Open-ended output is four texts instead of five: a raw byte count comes first, and there is no
  // percentage.
  EXPECT_EQ(net::ProgressTexts(2048, net::kOpenEndedLength, 0, true, "r.mp3", '.'),
            (Texts{"2048 bytes escritos em disco.", "2 KBytes gravados.", "Arquivo: r.mp3", ""}));
}

TEST(HttpEncoding, PercentEncodesEveryOtherByte) {
  using Encoding = std::pair<std::string, std::string>;
  // Letters, digits and -._~ are kept. Every other byte, NUL and 0xFF included, becomes % followed
  // by two upper-case hex digits. The NUL case is built with an explicit length.
  const Encoding cases[] = {
      {"a b&c", "a%20b%26c"},       {"AZaz09-._~", "AZaz09-._~"},         {"\xE9", "%E9"},
      {"/?=+%", "%2F%3F%3D%2B%25"}, {std::string("\0\xFF", 2), "%00%FF"}, {"", ""},
  };
  testing_support::ForEachCase(cases, &Encoding::first, [](const Encoding& c) {
    EXPECT_EQ(net::UrlEncode(c.first), c.second);
  });
}

}  // namespace
