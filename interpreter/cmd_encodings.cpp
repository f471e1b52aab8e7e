// Text encodings: Base64 of values and files, quoted-printable escapes, and UTF-8
// against Windows-1252.
#include <algorithm>

#include "base/cp1252.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "interpreter/text_ops.h"

namespace interpreter {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet byte, or -1.
int SixBits(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Encodes in groups of three bytes; Finish pads the last group with "=".
class Base64Writer {
 public:
  explicit Base64Writer(std::string& out) : out_(out) {}
  void Add(unsigned char byte) {
    group_ = (group_ << 8) | byte;
    if (++count_ == 3) {
      Emit(4);
      group_ = 0;
      count_ = 0;
    }
  }
  void Finish() {
    if (count_ == 0) return;
    const int held = count_;
    for (int i = held; i < 3; ++i) Add(0);
    out_.resize(out_.size() - static_cast<size_t>(3 - held));
    out_.append(static_cast<size_t>(3 - held), '=');
  }

 private:
  void Emit(int characters) {
    for (int i = characters - 1; i >= 0; --i) out_ += kAlphabet[(group_ >> (6 * i)) & 0x3F];
  }
  std::string& out_;
  uint32_t group_ = 0;
  int count_ = 0;
};

// Decodes alphabet characters fed one by one; the caller decides which bytes to feed.
class Base64Reader {
 public:
  explicit Base64Reader(std::string& out) : out_(out) {}
  void Add(int sixBits) {
    group_ = (group_ << 6) | static_cast<uint32_t>(sixBits);
    if (++count_ == 4) {
      out_ += static_cast<char>((group_ >> 16) & 0xFF);
      out_ += static_cast<char>((group_ >> 8) & 0xFF);
      out_ += static_cast<char>(group_ & 0xFF);
      group_ = 0;
      count_ = 0;
    }
  }
  // A final incomplete group gives the whole bytes it holds.
  void Finish() {
    if (count_ >= 2) {
      uint32_t bits = group_ << (6 * (4 - count_));
      out_ += static_cast<char>((bits >> 16) & 0xFF);
      if (count_ == 3) out_ += static_cast<char>((bits >> 8) & 0xFF);
    }
    group_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  uint32_t group_ = 0;
  int count_ = 0;
};

// The six in-place commands: the front of the argument is read as a value, converted,
// and stored into the variable that the same front names.
template <typename Convert>
bool ConvertInPlace(std::string_view argument, Convert convert) {
  std::string_view valueRest = argument;
  std::string value;
  if (!ReadOperand(valueRest, value)) return false;
  std::string converted = convert(value);
  std::string_view targetRest = argument;
  int code;
  if (!ReadTarget(targetRest, code)) return false;
  Variable(code) = std::move(converted);
  return true;
}

using host::fs::File;

// Reads the source and destination operands and opens both files. Fails when an operand
// is missing, the source cannot be read, both name the same file (creating the
// destination would destroy the source), or the destination cannot be created.
bool OpenFilePair(std::string_view argument, File& source, File& destination) {
  std::string_view rest = argument;
  std::string sourceName, destinationName;
  if (!ReadOperand(rest, sourceName) || !ReadOperand(rest, destinationName)) return false;
  std::string sourcePath = host::fs::ToHostPath(sourceName);
  std::string destinationPath = host::fs::ToHostPath(destinationName);
  if (source.Open(sourcePath, File::Mode::Read) != host::fs::kIoOk) return false;
  if (source.IsSameFileAs(destinationPath)) return false;
  return destination.Open(destinationPath, File::Mode::Replace) == host::fs::kIoOk;
}

// Output gathered into pieces of this size before it is written.
constexpr size_t kWriteChunk = 64 * 1024;

// Writes out when it has grown to a chunk, or whatever it holds when all is true.
bool WritePending(File& file, std::string& out, bool all) {
  if (out.empty() || (!all && out.size() < kWriteChunk)) return true;
  bool ok = file.Write(out) == host::fs::kIoOk;
  out.clear();
  return ok;
}

bool CloseChecked(File& file) {
  return file.Close() == host::fs::kIoOk;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  Base64Writer writer(out);
  for (char c : bytes) writer.Add(static_cast<unsigned char>(c));
  writer.Finish();
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  Base64Reader reader(out);
  for (char c : text) {
    if (c == '=') break;
    int bits = SixBits(static_cast<unsigned char>(c));
    if (bits >= 0) reader.Add(bits);  // spaces and other stray bytes are skipped
  }
  reader.Finish();
  return out;
}

std::string QuotedEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == '=' || byte >= 127) {
      out += '=';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string QuotedDecode(std::string_view text) {
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      int high = HexValue(static_cast<unsigned char>(text[i + 1]));
      int low = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool CmdCodBase64(std::string_view argument) {
  return ConvertInPlace(argument, Base64Encode);
}
bool CmdDecodBase64(std::string_view argument) {
  return ConvertInPlace(argument, Base64Decode);
}
bool CmdAdQuoted(std::string_view argument) {
  return ConvertInPlace(argument, QuotedEncode);
}
bool CmdRemoveQuoted(std::string_view argument) {
  return ConvertInPlace(argument, QuotedDecode);
}
bool CmdAnsiParaUtf8(std::string_view argument) {
  return ConvertInPlace(argument, [](std::string_view text) { return base::Cp1252ToUtf8(text); });
}
bool CmdUtf8ParaAnsi(std::string_view argument) {
  return ConvertInPlace(argument, [](std::string_view text) { return base::Utf8ToCp1252(text); });
}

// CODARQBASE64: the source's Base64 text in lines of 64 characters, each ended by CR LF.
bool CmdCodArqBase64(std::string_view argument) {
  File source, destination;
  if (!OpenFilePair(argument, source, destination)) return false;
  std::string text;
  std::string out;
  Base64Writer writer(text);
  char block[1024];
  bool ok = true;
  auto flushLines = [&](bool all) {
    size_t written = 0;
    while (text.size() - written >= 64 || (all && written < text.size())) {
      size_t length = std::min<size_t>(64, text.size() - written);
      out.append(text, written, length);
      out += "\r\n";
      written += length;
    }
    text.erase(0, written);
    ok = WritePending(destination, out, all) && ok;
  };
  size_t got = 0;
  while (ok) {
    if (source.ReadBlock(block, sizeof block, got) != host::fs::kIoOk) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) writer.Add(static_cast<unsigned char>(block[i]));
    flushLines(false);
  }
  writer.Finish();
  flushLines(true);
  return CloseChecked(destination) && ok;
}

// DECODARQBASE64: the decoded bytes of a Base64 text file; CR, LF, spaces and other stray
// bytes are skipped and the first "=" ends the text.
bool CmdDecodArqBase64(std::string_view argument) {
  File source, destination;
  if (!OpenFilePair(argument, source, destination)) return false;
  std::string bytes;
  Base64Reader reader(bytes);
  bool ok = true;
  bool ended = false;
  char block[1024];
  size_t got = 0;
  while (ok && !ended) {
    if (source.ReadBlock(block, sizeof block, got) != host::fs::kIoOk) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (size_t i = 0; i < got && !ended; ++i) {
      if (block[i] == '=') {
        ended = true;
        break;
      }
      int bits = SixBits(static_cast<unsigned char>(block[i]));
      if (bits >= 0) reader.Add(bits);
    }
    ok = WritePending(destination, bytes, false);
  }
  reader.Finish();
  if (ok) ok = WritePending(destination, bytes, true);
  return CloseChecked(destination) && ok;
}

}  // namespace interpreter
