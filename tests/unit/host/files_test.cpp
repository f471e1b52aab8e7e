// The host file layer: text lines, writing, sizes, refusals and the result codes.
#include "host/fs/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/file_size_limit.h"
#include "support/fixture.h"

namespace host::fs {
namespace {

// Stops at the first read that is not kIoOk and leaves that code in last. If Open fails, last
// holds Open's code and the lines come back empty. The guard of 100 reads keeps a ReadLine that
// never ends from hanging the test.
std::vector<std::string> ReadAllLines(const std::string& path, int32_t& last) {
  File file;
  std::vector<std::string> lines;
  last = file.Open(path, File::Mode::Read);
  if (last != kIoOk) return lines;
  std::string line;
  for (int guard = 0; guard < 100; ++guard) {
    last = file.ReadLine(line);
    if (last != kIoOk) break;
    lines.push_back(line);
  }
  return lines;
}

struct LinesCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

// Only a CR right before LF is dropped; a lone CR stays in the line. Ctrl-Z (0x1A) ends the text
// even mid-line, so "do\x1Ais" yields "do" and nothing after it. Every case must finish with
// kIoEndOfFile.
TEST(FilesTest, LinesEndAtLineFeedAndTextEndsAtCtrlZ) {
  const LinesCase cases[] = {
      {"crlf", "um\r\ndois\r\n", {"um", "dois"}},
      {"lf and no last end", "um\ndois", {"um", "dois"}},
      {"only the cr before lf goes", "a\r\r\nb\rc\n", {"a\r", "b\rc"}},
      {"ctrl z ends", std::string("um\r\ndo\x1Ais\r\ntr\xEAs\r\n"), {"um", "do"}},
      {"ctrl z first",
       std::string("\x1A"
                   "abc"),
       {}},
      {"empty", "", {}},
      {"empty lines", "\r\n\n", {"", ""}},
  };
  testing_support::TempFolder folder;
  testing_support::ForEachCase(cases, &LinesCase::name, [&](const LinesCase& c) {
    std::string path = folder.Write("f.txt", c.content);
    int32_t last = kIoOk;
    EXPECT_EQ(ReadAllLines(path, last), c.lines);
    EXPECT_EQ(last, kIoEndOfFile);
  });
}

// The default line limit must reach at least 1,100,000 bytes, because this line comes back whole
// rather than split or refused.
TEST(FilesTest, LongLinesComeWholeUpToTheLimit) {
  testing_support::TempFolder folder;
  // A line of 1,100,000 bytes is one line, and the next line comes with the next read.
  std::string path = folder.Write("long.txt", std::string(1100000, 'a') + "\r\nb\r\n");
  int32_t last = kIoOk;
  auto lines = ReadAllLines(path, last);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1100000, 'a'));
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(last, kIoEndOfFile);
}

struct LimitCase {
  const char* name;
  std::string content;
  // Each read: its code and its line.
  std::vector<std::pair<int32_t, std::string>> reads;
};

// With a limit of 8, a line of exactly eight bytes, not counting CR LF, is returned. Nine bytes
// gives kIoLineTooLong with an empty line, and the rest of that line is skipped so the next read
// starts at "b". An overlong line cut off by Ctrl-Z ends the text.
TEST(FilesTest, LinesPastTheLimitFailAndAreSkipped) {
  const std::string eight(8, 'x');
  const LimitCase cases[] = {
      {"at the limit", eight + "\nb\n", {{kIoOk, eight}, {kIoOk, "b"}, {kIoEndOfFile, ""}}},
      {"at the limit with cr", eight + "\r\nb", {{kIoOk, eight}, {kIoOk, "b"}}},
      {"one past", eight + "y\nb\n", {{kIoLineTooLong, ""}, {kIoOk, "b"}, {kIoEndOfFile, ""}}},
      {"one past with cr", eight + "y\r\nb\r\n", {{kIoLineTooLong, ""}, {kIoOk, "b"}}},
      {"far past", std::string(200000, 'z') + "\nb\n", {{kIoLineTooLong, ""}, {kIoOk, "b"}}},
      {"past at the end", std::string(20, 'z'), {{kIoLineTooLong, ""}, {kIoEndOfFile, ""}}},
      {"past before ctrl z",
       std::string(20, 'z') + "\x1A" + "b\n",
       {{kIoLineTooLong, ""}, {kIoEndOfFile, ""}}},
      {"empty line stays a line", "\n\n", {{kIoOk, ""}, {kIoOk, ""}, {kIoEndOfFile, ""}}},
  };
  testing_support::TempFolder folder;
  testing_support::ForEachCase(cases, &LimitCase::name, [&](const LimitCase& c) {
    File file;
    ASSERT_EQ(file.Open(folder.Write("limit.txt", c.content), File::Mode::Read), kIoOk);
    for (size_t i = 0; i < c.reads.size(); ++i) {
      // Preset to "stale" so each read, a failing one too, is seen to overwrite the line.
      std::string line = "stale";
      EXPECT_EQ(file.ReadLine(line, 8), c.reads[i].first) << "read " << i;
      EXPECT_EQ(line, c.reads[i].second) << "read " << i;
    }
  });
}

// A folder and a FIFO are both refused with kIoAccessDenied. A missing file, or a missing parent
// folder when appending, gives kIoFileNotFound. After these refusals the File is left closed.
TEST(FilesTest, OnlyRegularFilesOpen) {
  testing_support::TempFolder folder;
  std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  File file;
  // Neither a folder nor a pipe without a writer may keep the program waiting.
  EXPECT_EQ(file.Open(folder.path().string(), File::Mode::Read), kIoAccessDenied);
  EXPECT_EQ(file.Open(folder.path().string(), File::Mode::Append), kIoAccessDenied);
  EXPECT_EQ(file.Open(fifo, File::Mode::Read), kIoAccessDenied);
  EXPECT_EQ(file.Open((folder.path() / "missing").string(), File::Mode::Read), kIoFileNotFound);
  EXPECT_EQ(file.Open((folder.path() / "no/such").string(), File::Mode::Append), kIoFileNotFound);
  EXPECT_FALSE(file.IsOpen());
}

// Each pass uses a fresh File, so the second append must keep the first one's bytes. A file opened
// only for reading refuses Write with kIoNotOpenForOutput.
TEST(FilesTest, AppendCreatesAndKeeps) {
  testing_support::TempFolder folder;
  std::string path = (folder.path() / "a.txt").string();
  for (const char* text : {"um\r\n", "dois"}) {
    File file;
    ASSERT_EQ(file.Open(path, File::Mode::Append), kIoOk);
    EXPECT_EQ(file.Write(text), kIoOk);
    EXPECT_EQ(file.Close(), kIoOk);
  }
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "um\r\ndois");
  File reader;
  ASSERT_EQ(reader.Open(path, File::Mode::Read), kIoOk);
  EXPECT_EQ(reader.Write("x"), kIoNotOpenForOutput);
}

// Trace on "0123456789": ReadFull of 3 gives "012", Skip(4) moves to 7, and ReadFull of 16 gives
// "789" with kIoOk, short only at the end. Skipping past the end is still kIoOk and later reads
// get 0 bytes. ReadAt(8) gives "89" and ReadAt(20) gives none. A ReadWholeFile limit of 10 fits
// the 10-byte file, but 9 gives kIoNotEnoughMemory. WriteWholeFile replaces the content rather
// than adding to it.
TEST(FilesTest, BlocksAtPositionsAndWholeFiles) {
  testing_support::TempFolder folder;
  std::string path = (folder.path() / "b.bin").string();
  ASSERT_EQ(WriteWholeFile(path, "0123456789"), kIoOk);
  File file;
  ASSERT_EQ(file.Open(path, File::Mode::Read), kIoOk);
  char buffer[16] = {};
  size_t got = 0;
  EXPECT_EQ(file.ReadFull(buffer, 3, got), kIoOk);
  EXPECT_EQ(std::string(buffer, got), "012");
  EXPECT_EQ(file.Skip(4), kIoOk);
  // Short only at the end of the file.
  EXPECT_EQ(file.ReadFull(buffer, sizeof buffer, got), kIoOk);
  EXPECT_EQ(std::string(buffer, got), "789");
  EXPECT_EQ(file.Skip(100), kIoOk);
  EXPECT_EQ(file.ReadFull(buffer, sizeof buffer, got), kIoOk);
  EXPECT_EQ(got, 0u);
  // ReadAt leaves the position where it was.
  EXPECT_EQ(file.ReadAt(8, buffer, sizeof buffer, got), kIoOk);
  EXPECT_EQ(std::string(buffer, got), "89");
  EXPECT_EQ(file.ReadAt(20, buffer, sizeof buffer, got), kIoOk);
  EXPECT_EQ(got, 0u);

  std::string bytes;
  EXPECT_EQ(ReadWholeFile(path, bytes), kIoOk);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(ReadWholeFile(path, bytes, 10), kIoOk);
  EXPECT_EQ(ReadWholeFile(path, bytes, 9), kIoNotEnoughMemory);
  EXPECT_EQ(ReadWholeFile(folder.path().string(), bytes), kIoAccessDenied);
  EXPECT_EQ(ReadWholeFile(path + "x", bytes), kIoFileNotFound);
  ASSERT_EQ(WriteWholeFile(path, "ab"), kIoOk);
  EXPECT_EQ(ReadWholeFile(path, bytes), kIoOk);
  EXPECT_EQ(bytes, "ab");
  EXPECT_TRUE(IsFolder(folder.path().string()));
  EXPECT_FALSE(IsFolder(path));
  EXPECT_FALSE(IsFolder(path + "x"));
}

using testing_support::FileSizeLimit;

// The size cap of 1000 lets the first 600 bytes through, but the next 600 would make 1200, so that
// Write must report kIoDiskFull.
TEST(FilesTest, AFullDiskIsReported) {
  testing_support::TempFolder folder;
  std::string path = (folder.path() / "full.txt").string();
  FileSizeLimit limit(1000);
  File file;
  ASSERT_EQ(file.Open(path, File::Mode::Append), kIoOk);
  EXPECT_EQ(file.Write(std::string(600, 'a')), kIoOk);
  EXPECT_EQ(file.Write(std::string(600, 'b')), kIoDiskFull);
}

// truncate makes a sparse file of 2^31 + 5 = 2147483653 bytes, one that a signed 32-bit size
// cannot hold. FileSize must return it exactly.
TEST(FilesTest, SizesBeyondTwoGigabytes) {
  testing_support::TempFolder folder;
  std::string path = folder.Write("sparse.bin", "");
  ASSERT_EQ(truncate(path.c_str(), (int64_t{1} << 31) + 5), 0);
  int64_t size = 0;
  EXPECT_EQ(FileSize(path, size), kIoOk);
  EXPECT_EQ(size, (int64_t{1} << 31) + 5);
  EXPECT_EQ(FileSize(folder.path().string(), size), kIoAccessDenied);
  EXPECT_EQ(FileSize(path + "x", size), kIoFileNotFound);
}

struct ErrnoCase {
  int error;
  int32_t code;
};

// Several errno values share one code: EACCES, EPERM, EROFS and EISDIR all give 5, and ENOSPC and
// EFBIG both give 112.
TEST(FilesTest, ErrnoCodesAreStable) {
  const ErrnoCase cases[] = {
      {0, 0},       {ENOENT, 2},      {ENOTDIR, 3},  {EMFILE, 4},
      {EACCES, 5},  {EPERM, 5},       {EROFS, 5},    {EISDIR, 5},
      {EBADF, 6},   {EXDEV, 17},      {EBUSY, 32},   {ENOSPC, 112},
      {EFBIG, 112}, {ENOTEMPTY, 145}, {EEXIST, 183}, {ENAMETOOLONG, 206},
      {EIO, 1117},  {EPIPE, 31},
  };
  testing_support::ForEachCase(cases, &ErrnoCase::error, [&](const ErrnoCase& c) {
    EXPECT_EQ(IoCodeFromErrno(c.error), c.code);
  });
}

// MakeFolder refuses an existing folder and a missing parent. RemoveFile refuses a folder.
// RenameEntry does not overwrite an existing target. ListFolder also reports "." and "..", so the
// two files make four entries.
TEST(FilesTest, FolderOperations) {
  testing_support::TempFolder folder;
  std::string base = folder.path().string();
  EXPECT_EQ(MakeFolder(base + "/d"), kIoOk);
  EXPECT_EQ(MakeFolder(base + "/d"), kIoAlreadyExists);
  EXPECT_EQ(MakeFolder(base + "/x/y"), kIoFileNotFound);
  folder.Write("d/f", "1");
  EXPECT_EQ(RemoveFolder(base + "/d"), kIoDirectoryNotEmpty);
  EXPECT_EQ(RemoveFile(base + "/d"), kIoAccessDenied);
  EXPECT_EQ(RemoveFile(base + "/d/f"), kIoOk);
  EXPECT_EQ(RemoveFolder(base + "/d"), kIoOk);
  folder.Write("a", "1");
  folder.Write("b", "2");
  EXPECT_EQ(RenameEntry(base + "/a", base + "/b"), kIoAlreadyExists);
  EXPECT_EQ(RenameEntry(base + "/a", base + "/c"), kIoOk);
  std::vector<FolderEntry> entries;
  EXPECT_EQ(ListFolder(base, entries), kIoOk);
  EXPECT_EQ(entries.size(), 4u);  // ".", "..", "b", "c"
  EXPECT_EQ(ListFolder(base + "/missing", entries), kIoFileNotFound);
}

}  // namespace
}  // namespace host::fs
