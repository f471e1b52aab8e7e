// Text operations (SOMA, COPIA, DELETA, SUBSTITUI), the encodings, and case folding.
#include "interpreter/text_ops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "support/cases.h"

namespace interpreter {
namespace {

// Size cap passed to ReplaceFromEnd in the tests that expect success: 64 << 20 = 67,108,864 bytes,
// far above anything these cases produce.
constexpr size_t kLimit = size_t{64} << 20;

// SUBSTITUI as written: a position counting down, removing and inserting in place.
std::string PlainReplace(std::string t, const std::string& old, const std::string& replacement) {
  // k is the length of old. Positions are 1-based and start at the last place a whole match can
  // begin (size - k + 1), then count down, so each edit changes only text at or after p. A
  // replacement can join with the characters to its left into a new match. Example: "aab", old
  // "ab", new "b": p=2 gives "ab", then p=1 matches again and gives "b". With k = 0, every
  // position from size + 1 down to 1 matches, so "abc" with "-" becomes "-a-b-c-".
  const int64_t k = static_cast<int64_t>(old.size());
  for (int64_t p = static_cast<int64_t>(t.size()) - k + 1; p >= 1; --p) {
    // The second test also requires at least k characters from p - 1 to the end.
    if (t.compare(static_cast<size_t>(p - 1), static_cast<size_t>(k), old) == 0 &&
        static_cast<int64_t>(t.size()) - (p - 1) >= k) {
      t.erase(static_cast<size_t>(p - 1), static_cast<size_t>(k));
      t.insert(static_cast<size_t>(p - 1), replacement);
    }
  }
  return t;
}

TEST(TextOpsTest, ReplaceFromEnd) {
  struct Case {
    const char* text;
    const char* old;
    const char* replacement;
    const char* result;
  };
  // Cases traced right to left as in PlainReplace. For example, "aaaa" with "aa" -> "a" goes
  // "aaa", "aa", "a". "xx" with "xxx" is left as it is because old is longer than the text.
  const Case cases[] = {
      {"c:\\\\\\\\m\\\\f", "\\\\", "\\", "c:\\m\\f"},
      {"aab", "ab", "b", "b"},
      {"abc", "", "-", "-a-b-c-"},
      {"", "", "x", "x"},
      {"um dois um", "um", "tr\xEAs", "tr\xEAs dois tr\xEAs"},
      {"xx", "xxx", "y", "xx"},
      {"aaaa", "aa", "a", "a"},
      {"abab", "ab", "", ""},
      {"aXbX", "X", "XX", "aXXbXX"},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.text, c.old); },
      [&](const Case& c) {
        std::string text = c.text;
        // ReplaceFromEnd edits the text in place. True means the result fit within the limit.
        ASSERT_TRUE(ReplaceFromEnd(text, c.old, c.replacement, kLimit));
        EXPECT_EQ(text, c.result);
      });
}

TEST(TextOpsTest, ReplaceFromEndMatchesThePlainAlgorithm) {
  // The fixed seed makes a failing case repeat on every run. Only the letters a to c are drawn, so
  // matches and overlaps are frequent.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 12), letter(0, 2);
  auto make = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + letter(random));
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    // The text has 0 to 12 letters, old has 0 to 3 (length % 4) and the replacement has 0 to 4, so
    // the empty-old case is covered as well.
    std::string text = make(length(random)), old = make(length(random) % 4),
                replacement = make(length(random) % 5);
    std::string fast = text;
    ASSERT_TRUE(ReplaceFromEnd(fast, old, replacement, kLimit));
    // On a mismatch the three inputs are printed, so the case can be replayed by hand.
    ASSERT_EQ(fast, PlainReplace(text, old, replacement))
        << text << " / " << old << " / " << replacement;
  }
}

TEST(TextOpsTest, ReplaceOnAMegabyteIsQuickAndBounded) {
  std::string text(1 << 20, 'a');
  auto start = std::chrono::steady_clock::now();
  // An empty old inserts "b" at each of the 1,048,577 positions of 1 MiB of text, giving 2,097,153
  // bytes.
  ASSERT_TRUE(ReplaceFromEnd(text, "", "b", kLimit));
  EXPECT_EQ(text.size(), (size_t{2} << 20) + 1);
  std::string big(1 << 20, 'a');
  // Replacing each of the 1 MiB 'a's with 100 'x's would need about 100 MiB, which is past the 8
  // MiB cap. The call returns false and the next check shows the text keeps its size. The time
  // check covers both calls.
  EXPECT_FALSE(ReplaceFromEnd(big, "a", std::string(100, 'x'), size_t{8} << 20));  // past the limit
  EXPECT_EQ(big.size(), size_t{1} << 20);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TextOpsTest, SumTrailingNumber) {
  struct Case {
    const char* text;
    int32_t n;
    bool ok;
    const char* result;
  };
  // The trailing number includes a '-' before it. "12-3" + 5 reads -3 and writes 2, giving "122".
  // "a--5" + 1 reads -5 and leaves "a--4". A missing number counts as 0 ("x" + 3 gives "x3"). The
  // sum wraps at 32 bits. A number too large for int32 gives false and leaves the text unchanged.
  const Case cases[] = {
      {"faixa9", 1, true, "faixa10"},
      {"abc12", 5, true, "abc17"},
      {"12-3", 5, true, "122"},
      {"a-", 1, true, "a1"},
      {"", 1, true, "1"},
      {"-", -1, true, "-1"},
      {"x", 3, true, "x3"},
      {"2147483647", 1, true, "-2147483648"},
      {"a99999999999", 1, false, "a99999999999"},
      {"a--5", 1, true, "a--4"},
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    std::string text = c.text;
    EXPECT_EQ(SumTrailingNumber(text, c.n), c.ok);
    EXPECT_EQ(text, c.result);
  });
}

TEST(TextOpsTest, CopyAndDeleteBounds) {
  struct CopyCase {
    int32_t from, to;
    const char* result;
  };
  // CopyRange takes 1-based inclusive bounds and clamps them. A from below 1 becomes 1 and a to
  // past the end becomes the length. from > to, or a from past the end, gives "". The
  // INT_MIN..INT_MAX case checks that clamping does not overflow.
  const CopyCase copies[] = {{2, 4, "bcd"},
                             {3, 2, ""},
                             {0, 2, "abc"},
                             {-5, 2, "abcdef"},
                             {5, 99, "ef"},
                             {7, 9, ""},
                             {-2147483647 - 1, 2147483647, "abcdef"},
                             {1, 2147483647, "abcdef"}};
  testing_support::ForEachCase(
      copies, [](const CopyCase& c) { return std::pair(c.from, c.to); },
      [&](const CopyCase& c) { EXPECT_EQ(CopyRange("abcdef", c.from, c.to), c.result); });

  struct DeleteCase {
    int32_t from, count;
    const char* result;
  };
  // DeleteRange takes a 1-based start and a count. A start of 0 or past the end, or a count of 0
  // or less, leaves the text unchanged. A count past the end cuts to the end, so 6 with INT_MAX
  // removes only "f".
  const DeleteCase deletes[] = {{0, 2, "abcdef"}, {2, 2, "adef"},   {3, 99, "ab"},
                                {1, 0, "abcdef"}, {7, 1, "abcdef"}, {6, 2147483647, "abcde"},
                                {1, -1, "abcdef"}};
  testing_support::ForEachCase(
      deletes, [](const DeleteCase& c) { return std::pair(c.from, c.count); },
      [&](const DeleteCase& c) {
        std::string text = "abcdef";
        DeleteRange(text, c.from, c.count);
        EXPECT_EQ(text, c.result);
      });
}

TEST(TextOpsTest, Base64) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
                        {"abc", "YWJj"}, {"\xFF\xFE", "//4="}, {"\xFB\xEF\xBE", "++++"}};
  // Each case is checked both ways: the encoding must decode back to the same bytes.
  testing_support::ForEachCase(cases, &Case::plain, [&](const Case& c) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    EXPECT_EQ(Base64Decode(c.encoded), c.plain);
  });
  EXPECT_EQ(Base64Encode(std::string("\0\0\0", 3)), "AAAA");
  // The decoder skips characters outside the alphabet, such as spaces, CR, LF, tab, '*' and '!'.
  EXPECT_EQ(Base64Decode("YW Jj\r\nZ*G!V\tm"), "abcdef");
  // Decoding stops at the first '=', so the "ZGVm" after it is ignored.
  EXPECT_EQ(Base64Decode("YWJj=ZGVm"), "abc");
  // A single leftover character holds only 6 bits, which is not enough for a byte.
  EXPECT_EQ(Base64Decode("Y"), "");
  // Every byte value as a stray byte between the characters.
  for (int byte = 0; byte < 256; ++byte) {
    std::string text = "YW";
    text += static_cast<char>(byte);
    text += "Jj";
    // A stray '=' ends decoding after "YW", which gives only "a". Any other stray non-alphabet
    // byte is skipped, giving "abc".
    std::string expected = byte == '=' ? "a" : "abc";
    bool alphabet = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                    (byte >= '0' && byte <= '9') || byte == '+' || byte == '/';
    // Alphabet bytes are real data and would change the result, so they are left out.
    if (alphabet) continue;
    EXPECT_EQ(Base64Decode(text), expected) << byte;
  }
}

TEST(TextOpsTest, QuotedPrintable) {
  // The encoder writes '=', bytes from 0x7F up, CR and LF as "=XX" in upper-case hex. A printable
  // byte such as '~' stays as it is.
  EXPECT_EQ(QuotedEncode("a=\xE9"), "a=3D=E9");
  EXPECT_EQ(QuotedEncode("x\r\ny~\x7F"), "x=0D=0Ay~=7F");
  struct Case {
    const char* text;
    const char* result;
  };
  // Decoding accepts lower-case hex. A '=' that is not followed by two hex digits is kept as text
  // ("=4", "=ZZ"), except a lone '=' at the end, which is dropped ("fim=" gives "fim").
  const Case cases[] = {{"a=3D=E9", "a=\xE9"}, {"a=3d", "a="}, {"fim=", "fim"}, {"=", ""},
                        {"==", "="},           {"=4", "=4"},   {"=4=", "=4"},   {"=ZZ=41", "=ZZA"},
                        {"=0", "=0"}};
  testing_support::ForEachCase(cases, &Case::text,
                               [&](const Case& c) { EXPECT_EQ(QuotedDecode(c.text), c.result); });
}

TEST(TextOpsTest, EqualIgnoringCaseFollowsWindows1252) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Folding follows the Windows-1252 letter pairs, including 0x9A/0x8A and 0xFF/0x9F. 0xF7/0xD7
  // and '['/'{' differ by 0x20 like a case pair, yet they are not equal.
  const Case cases[] = {
      {"y", "Y", true},        {"a\xE7\xE3o", "A\xC7\xC3O", true},
      {"\x9A", "\x8A", true},  {"\xFF", "\x9F", true},
      {"\xF7", "\xD7", false}, {"ab", "abc", false},
      {"\xDF", "\xFF", false}, {"[", "{", false},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.a, c.b); },
      [&](const Case& c) { EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal); });
}

}  // namespace
}  // namespace interpreter
