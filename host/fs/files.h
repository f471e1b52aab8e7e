// Files and folders on the host: an RAII file, folder operations and listings, and the
// small result codes the interpreter hands to scripts.
//
// Every path here is a host path (see path.h); a path holding a NUL byte is refused
// rather than cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::fs {

// Result codes. Scripts were written against the Windows system error numbers, so the
// codes keep those numbers; 1 is the end of a file read line by line. Every errno maps to
// one of them (IoCodeFromErrno); the list does not change.
enum IoCode : int32_t {
  kIoOk = 0,
  kIoEndOfFile = 1,
  kIoFileNotFound = 2,         // ENOENT
  kIoPathNotFound = 3,         // ENOTDIR, ELOOP
  kIoTooManyOpenFiles = 4,     // EMFILE, ENFILE
  kIoAccessDenied = 5,         // EACCES, EPERM, EROFS, EISDIR, ETXTBSY; not a regular file
  kIoInvalidHandle = 6,        // EBADF
  kIoNotEnoughMemory = 8,      // ENOMEM
  kIoNotSameDevice = 17,       // EXDEV
  kIoNoMoreFiles = 18,         // a search that found nothing more
  kIoGeneralFailure = 31,      // any errno not listed here
  kIoSharingViolation = 32,    // EBUSY; a copy onto its own source
  kIoInvalidParameter = 87,    // EINVAL
  kIoNotOpenForOutput = 105,   // writing to a channel opened for reading
  kIoDiskFull = 112,           // ENOSPC, EDQUOT, EFBIG
  kIoInvalidName = 123,        // a NUL byte in a name, EILSEQ
  kIoDirectoryNotEmpty = 145,  // ENOTEMPTY
  kIoAlreadyExists = 183,      // EEXIST
  kIoNameTooLong = 206,        // ENAMETOOLONG
  kIoLineTooLong = 234,        // a line longer than a reader takes (more data is available)
  kIoDeviceError = 1117,       // EIO
};

int32_t IoCodeFromErrno(int error);

// An open file: a descriptor that closes with the object, and a read buffer for lines.
class File {
 public:
  enum class Mode : uint8_t {
    Read,     // from the start
    Append,   // writing at the end, created empty when missing
    Replace,  // writing from the start, created or emptied
  };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Only regular files open (a folder, a pipe or a device is refused with
  // kIoAccessDenied, so that nothing waits on a pipe). Closes any file held before.
  int32_t Open(const std::string& hostPath, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  Mode mode() const { return mode_; }
  // Closes; the code of the close itself (kIoOk when nothing was open).
  int32_t Close();

  // One line of text: it ends at a line feed, and a carriage return before the line feed
  // is dropped; a byte 26 ends the file. kIoEndOfFile when nothing is left to read. A
  // line longer than maxBytes is skipped to its end and gives kIoLineTooLong with an
  // empty line, so the next read starts at the next line.
  static constexpr size_t kMaxLineBytes = size_t{64} << 20;
  int32_t ReadLine(std::string& line, size_t maxBytes = kMaxLineBytes);

  // Bytes as they are, for copying: count is 0 at the end of the file.
  int32_t ReadBlock(char* buffer, size_t capacity, size_t& count);

  // Reads until the buffer is full or the file ends: count is short only at the end.
  int32_t ReadFull(char* buffer, size_t capacity, size_t& count);

  // Moves the position of ReadBlock and ReadFull forward by count bytes (beyond the end
  // is allowed; reading there gives nothing).
  int32_t Skip(uint64_t count);

  // Reads from offset without moving the position; short only at the end of the file.
  int32_t ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& count) const;

  // Writes every byte or reports why not.
  int32_t Write(std::string_view bytes);

  // The size of the open file in bytes.
  int32_t Size(int64_t& size) const;

  // True when hostPath names this very file (the same device and inode).
  bool IsSameFileAs(const std::string& hostPath) const;

 private:
  int32_t Fill();

  int fd_ = -1;
  Mode mode_ = Mode::Read;
  std::string buffer_;
  size_t position_ = 0;
  bool textEnded_ = false;  // the end of the file or a byte 26 was met
};

// An entry of a folder as the host names it.
struct FolderEntry {
  std::string name;       // host bytes, without the folder
  bool isFolder = false;  // following symbolic links
  bool isRegular = false;
};

// Every entry of the folder, "." and ".." included, in no particular order.
int32_t ListFolder(const std::string& hostPath, std::vector<FolderEntry>& entries);

// The whole of a regular file. kIoNotEnoughMemory when it holds more than maxBytes.
int32_t ReadWholeFile(const std::string& hostPath, std::string& bytes, size_t maxBytes = SIZE_MAX);

// Creates or empties the file and writes bytes into it.
int32_t WriteWholeFile(const std::string& hostPath, std::string_view bytes);

// Replaces the file's contents all at once: the bytes go to a temporary file beside it,
// reach the disk, and the temporary file is renamed over it, so a reader (or a crash)
// sees the old contents or the new, never a part.  Missing folders are made.
int32_t ReplaceFileAtomically(const std::string& hostPath, std::string_view bytes);

// Creates a new, empty file that only its owner may read, named prefix, six random
// characters and suffix, in the system's temporary folder ($TMPDIR, else /tmp); its path
// goes to hostPath.
int32_t CreateTemporaryFile(std::string_view prefix, std::string_view suffix,
                            std::string& hostPath);

// lstat: the entry exists, whatever it is.
bool EntryExists(const std::string& hostPath);
// stat: the path names a regular file (links followed).
bool IsRegularFile(const std::string& hostPath);
// stat: the path names a folder (links followed).
bool IsFolder(const std::string& hostPath);
// Both paths name the same existing entry (the same device and inode, links not followed).
bool IsSameEntry(const std::string& first, const std::string& second);

int32_t RemoveFile(const std::string& hostPath);
// Never replaces an existing entry, as on Windows (kIoAlreadyExists); renaming a file to
// the same name in another letter case works.
int32_t RenameEntry(const std::string& oldHostPath, const std::string& newHostPath);
int32_t MakeFolder(const std::string& hostPath);
int32_t RemoveFolder(const std::string& hostPath);
int32_t ChangeFolder(const std::string& hostPath);
int32_t CurrentFolder(std::string& hostPath);
// The size of a regular file that can be opened for reading.
int32_t FileSize(const std::string& hostPath, int64_t& size);

}  // namespace host::fs
