// Files and folders through POSIX: the RAII file, folder operations, listings, codes.
#include "host/fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace host::fs {
namespace {

// The most Fill asks read() for at once; the line buffer grows by at most this much per call.
constexpr size_t kReadChunk = 64 * 1024;

// A std::string may hold NUL, but c_str() would end the path there and name another entry, so such
// paths are refused.
bool HasNul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

// Must run right after the failing call, before close() or anything else can overwrite errno.
int32_t LastCode() {
  return IoCodeFromErrno(errno);
}

// The deleter for unique_ptr<DIR>, so every return from ListFolder closes the listing.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Zero maps to kIoOk, and any errno not listed, ERANGE for one, maps to kIoGeneralFailure.
int32_t IoCodeFromErrno(int error) {
  switch (error) {
    case 0:
      return kIoOk;
    case ENOENT:
      return kIoFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kIoPathNotFound;
    case EMFILE:
    case ENFILE:
      return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kIoAccessDenied;
    case EBADF:
      return kIoInvalidHandle;
    case ENOMEM:
      return kIoNotEnoughMemory;
    case EXDEV:
      return kIoNotSameDevice;
    case EBUSY:
      return kIoSharingViolation;
    case EINVAL:
      return kIoInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kIoDiskFull;
    case EILSEQ:
      return kIoInvalidName;
    case ENOTEMPTY:
      return kIoDirectoryNotEmpty;
    case EEXIST:
      return kIoAlreadyExists;
    case ENAMETOOLONG:
      return kIoNameTooLong;
    case EIO:
      return kIoDeviceError;
    default:
      return kIoGeneralFailure;
  }
}

// ---- File ------------------------------------------------------------------------------

File::~File() {
  // The code of this close is lost; callers that need it call Close first.
  Close();
}

// The source is left closed with fd -1, so its destructor does not close the descriptor now owned
// here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      position_(std::exchange(other.position_, 0)),
      textEnded_(std::exchange(other.textEnded_, false)) {}

// The held file is closed before the other's is taken; the self check keeps a self-move from
// closing the file it would keep.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    buffer_ = std::move(other.buffer_);
    position_ = std::exchange(other.position_, 0);
    textEnded_ = std::exchange(other.textEnded_, false);
  }
  return *this;
}

int32_t File::Open(const std::string& hostPath, Mode mode) {
  Close();
  if (HasNul(hostPath)) return kIoInvalidName;
  // Non-blocking only while opening: a pipe must never keep the program waiting.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Append:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      break;
    case Mode::Replace:
      flags |= O_WRONLY | O_CREAT;
      break;
  }
  int fd;
  // Retried while a signal interrupts the open; a created file gets 0666 less the umask.
  do fd = ::open(hostPath.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastCode();
  struct stat info;
  // The check uses the opened descriptor, so it judges the very entry that was opened, not
  // whatever the path names afterward.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kIoAccessDenied;
  }
  // Emptying waits until the entry is known to be a regular file, which is why O_TRUNC is not
  // among the flags.
  if (mode == Mode::Replace && ::ftruncate(fd, 0) != 0) {
    // The code is taken before close() can change errno.
    int32_t code = LastCode();
    ::close(fd);
    return code;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // State is set only after every check, so a failed Open leaves the object closed, since Open
  // began with Close.
  fd_ = fd;
  mode_ = mode;
  buffer_.clear();
  position_ = 0;
  textEnded_ = false;
  return kIoOk;
}

int32_t File::Close() {
  if (fd_ < 0) return kIoOk;
  int result = ::close(fd_);
  // EINTR counts as closed, and fd_ becomes -1 whatever the result, so a failed close is never
  // retried on the same number.
  int32_t code = result == 0 || errno == EINTR ? kIoOk : LastCode();
  fd_ = -1;
  buffer_.clear();
  position_ = 0;
  textEnded_ = false;
  return code;
}

int32_t File::Fill() {
  // Consumed bytes go first: with 100 buffered and position_ 60, the 40 unread bytes move to the
  // front and the read lands after them, leaving 40 + got bytes.
  buffer_.erase(0, position_);
  position_ = 0;
  size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  ssize_t got;
  do got = ::read(fd_, buffer_.data() + old, kReadChunk);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    int32_t code = LastCode();
    buffer_.resize(old);
    // A file that cannot be read is over: a script reading until the end must not loop.
    textEnded_ = true;
    return code;
  }
  buffer_.resize(old + static_cast<size_t>(got));
  // A read of zero bytes is the end of the file, remembered so ReadLine stops asking.
  if (got == 0) textEnded_ = true;
  return kIoOk;
}

int32_t File::ReadLine(std::string& line, size_t maxBytes) {
  line.clear();
  if (fd_ < 0) return kIoInvalidHandle;
  bool any = false;
  bool tooLong = false;  // past maxBytes: the rest of the line is only skipped
  while (true) {
    // Out of buffered bytes: stop at the end, otherwise refill and look again.
    if (position_ >= buffer_.size()) {
      if (textEnded_) break;
      int32_t code = Fill();
      if (code != kIoOk) return code;
      continue;
    }
    // A line ends at a line feed or at byte 26, whichever comes first.
    size_t stop = buffer_.find_first_of("\n\x1A", position_);
    size_t end = stop == std::string::npos ? buffer_.size() : stop;
    // Marks that something was read, so a last line without a line feed still counts.
    if (end > position_) any = true;
    // One byte more than the limit is kept for the carriage return that may end the line.
    if (!tooLong && end - position_ > maxBytes + 1 - line.size()) {
      // With maxBytes 10, 10 bytes plus a carriage return fit and end as 10; 11 bytes with no
      // carriage return are kept but fail the final check; 12 bytes trip this at once.
      tooLong = true;
      line.clear();
      // The partial line's memory is released at once, since the rest of the line is only skipped.
      line.shrink_to_fit();
    }
    if (!tooLong) line.append(buffer_, position_, end - position_);
    // No terminator yet: the whole buffered piece is consumed and the loop refills.
    if (stop == std::string::npos) {
      position_ = end;
      continue;
    }
    if (buffer_[stop] == '\x1A') {
      // Ctrl+Z ends the text; whatever follows it is never read.
      textEnded_ = true;
      buffer_.clear();
      position_ = 0;
      break;
    }
    position_ = stop + 1;
    // The carriage return is dropped only before a line feed; a last line ended by the file's end
    // or by byte 26 keeps it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    any = true;  // an empty line is still a line
    break;
  }
  // Checked after the carriage return is gone, so a line of exactly maxBytes plus its carriage
  // return passes.
  if (tooLong || line.size() > maxBytes) {
    line.clear();
    return kIoLineTooLong;
  }
  // kIoEndOfFile only when this call met no byte and no line end.
  return any ? kIoOk : kIoEndOfFile;
}

// One read(), which may return fewer than capacity bytes; it reads the descriptor directly, so
// bytes already buffered by ReadLine are not returned.
int32_t File::ReadBlock(char* buffer, size_t capacity, size_t& count) {
  count = 0;
  if (fd_ < 0) return kIoInvalidHandle;
  ssize_t got;
  do got = ::read(fd_, buffer, capacity);
  while (got < 0 && errno == EINTR);
  if (got < 0) return LastCode();
  count = static_cast<size_t>(got);
  return kIoOk;
}

// On a failure, count still holds the bytes read before it.
int32_t File::ReadFull(char* buffer, size_t capacity, size_t& count) {
  count = 0;
  while (count < capacity) {
    size_t got = 0;
    int32_t code = ReadBlock(buffer + count, capacity - count, got);
    if (code != kIoOk) return code;
    if (got == 0) break;
    count += got;
  }
  return kIoOk;
}

int32_t File::Skip(uint64_t count) {
  if (fd_ < 0) return kIoInvalidHandle;
  // With a 64-bit off_t, counts above INT64_MAX are refused so the cast cannot turn negative;
  // lseek moves the same position ReadBlock uses.
  if (count > static_cast<uint64_t>(INT64_MAX)) return kIoInvalidParameter;
  return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0 ? LastCode() : kIoOk;
}

int32_t File::ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& count) const {
  count = 0;
  if (fd_ < 0) return kIoInvalidHandle;
  // pread takes its own offset, so neither the descriptor position nor ReadLine's buffer changes;
  // short reads repeat until the file ends.
  while (count < capacity) {
    ssize_t got =
        ::pread(fd_, buffer + count, capacity - count, static_cast<off_t>(offset + count));
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastCode();
    }
    if (got == 0) break;
    count += static_cast<size_t>(got);
  }
  return kIoOk;
}

int32_t File::Write(std::string_view bytes) {
  if (fd_ < 0) return kIoInvalidHandle;
  if (mode_ == Mode::Read) return kIoNotOpenForOutput;
  while (!bytes.empty()) {
    // Partial writes continue from where they stopped.
    ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return LastCode();
    }
    // A write of nothing would loop forever, so it is reported as a full disk.
    if (wrote == 0) return kIoDiskFull;
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return kIoOk;
}

int32_t File::Size(int64_t& size) const {
  size = 0;
  if (fd_ < 0) return kIoInvalidHandle;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return LastCode();
  size = static_cast<int64_t>(info.st_size);
  return kIoOk;
}

bool File::IsSameFileAs(const std::string& hostPath) const {
  if (fd_ < 0 || HasNul(hostPath)) return false;
  struct stat mine, theirs;
  // stat follows links, so a link to this file counts as the same; a path that does not exist
  // gives false.
  if (::fstat(fd_, &mine) != 0 || ::stat(hostPath.c_str(), &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

// ---- Folders ---------------------------------------------------------------------------

int32_t ListFolder(const std::string& hostPath, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (HasNul(hostPath)) return kIoInvalidName;
  // An empty path lists the current folder.
  std::unique_ptr<DIR, DirCloser> dir(::opendir(hostPath.empty() ? "." : hostPath.c_str()));
  if (!dir) return LastCode();
  int dirFd = ::dirfd(dir.get());
  while (true) {
    // readdir returns null both at the end and on error; clearing errno first tells them apart.
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) break;
    FolderEntry entry;
    entry.name = item->d_name;
    unsigned char type = item->d_type;
    // The type is a link or unknown without a stat: fstatat follows links (flags 0), so a link to
    // a folder counts as a folder and a broken link as neither.
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(dirFd, item->d_name, &info, 0) == 0) {
        entry.isFolder = S_ISDIR(info.st_mode);
        entry.isRegular = S_ISREG(info.st_mode);
      }
    } else {
      entry.isFolder = type == DT_DIR;
      entry.isRegular = type == DT_REG;
    }
    entries.push_back(std::move(entry));
  }
  // errno still holds what the last readdir left, since nothing runs between it and here.
  return errno == 0 ? kIoOk : LastCode();
}

int32_t ReadWholeFile(const std::string& hostPath, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  File file;
  // Open refuses anything but a regular file.
  int32_t code = file.Open(hostPath, File::Mode::Read);
  if (code != kIoOk) return code;
  char piece[16384];
  while (true) {
    size_t got = 0;
    code = file.ReadBlock(piece, sizeof piece, got);
    if (code != kIoOk) return code;
    if (got == 0) return kIoOk;
    // bytes.size() never exceeds maxBytes, so the subtraction cannot wrap; with maxBytes 100 and
    // 90 held, a piece of 11 fails, and bytes keeps the 90 read so far.
    if (got > maxBytes - bytes.size()) return kIoNotEnoughMemory;
    bytes.append(piece, got);
  }
}

int32_t WriteWholeFile(const std::string& hostPath, std::string_view bytes) {
  File file;
  int32_t code = file.Open(hostPath, File::Mode::Replace);
  if (code == kIoOk) code = file.Write(bytes);
  // The close is reported only when open and write succeeded; for a file that never opened it
  // gives kIoOk.
  int32_t closed = file.Close();
  return code != kIoOk ? code : closed;
}

int32_t ReplaceFileAtomically(const std::string& hostPath, std::string_view bytes) {
  if (hostPath.empty() || HasNul(hostPath)) return kIoInvalidName;
  // The folders above it, one by one.
  for (size_t slash = hostPath.find('/', 1); slash != std::string::npos;
       slash = hostPath.find('/', slash + 1)) {
    std::string folder = hostPath.substr(0, slash);
    // New folders are made owner-only, 0700 less the umask.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return IoCodeFromErrno(errno);
  }
  // The temporary file sits in the same folder so the rename below stays on one file system;
  // mkstemp replaces the six X's in place.
  std::string temporary = hostPath + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return IoCodeFromErrno(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // An error other than EINTR, or a write of nothing, stops the loop, and the size check below
    // turns it into a failure.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // fsync comes before the rename, so the name never points at data that has not reached the disk.
  int32_t code = written == bytes.size() && ::fsync(fd) == 0 ? kIoOk : IoCodeFromErrno(errno);
  if (::close(fd) != 0 && code == kIoOk) code = IoCodeFromErrno(errno);
  // rename replaces the old file in one step; the result has the temporary file's permissions, not
  // the old file's.
  if (code == kIoOk && ::rename(temporary.c_str(), hostPath.c_str()) != 0)
    code = IoCodeFromErrno(errno);
  // On any failure the temporary file is removed, and the old file stays as it was.
  if (code != kIoOk) ::unlink(temporary.c_str());
  return code;
}

int32_t CreateTemporaryFile(std::string_view prefix, std::string_view suffix,
                            std::string& hostPath) {
  hostPath.clear();
  const char* folder = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  // For prefix log and suffix .txt the pattern is /tmp/logXXXXXX.txt.
  pattern.append("/").append(prefix).append("XXXXXX").append(suffix);
  if (HasNul(pattern)) return kIoInvalidName;
  // The suffix length tells mkstemps where the X's end.
  int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return IoCodeFromErrno(errno);
  ::close(fd);
  // Only the path is returned; the empty file stays on disk for the caller.
  hostPath = std::move(pattern);
  return kIoOk;
}

bool EntryExists(const std::string& hostPath) {
  if (hostPath.empty() || HasNul(hostPath)) return false;
  struct stat info;
  // lstat, so a link whose target is gone still exists.
  return ::lstat(hostPath.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& hostPath) {
  if (hostPath.empty() || HasNul(hostPath)) return false;
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& hostPath) {
  if (hostPath.empty() || HasNul(hostPath)) return false;
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSameEntry(const std::string& first, const std::string& second) {
  if (HasNul(first) || HasNul(second)) return false;
  struct stat a, b;
  // An empty path fails lstat and so gives false; two hard links to one file count as the same
  // entry.
  if (::lstat(first.c_str(), &a) != 0 || ::lstat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int32_t RemoveFile(const std::string& hostPath) {
  if (HasNul(hostPath)) return kIoInvalidName;
  return ::unlink(hostPath.c_str()) == 0 ? kIoOk : LastCode();
}

int32_t RenameEntry(const std::string& oldHostPath, const std::string& newHostPath) {
  if (HasNul(oldHostPath) || HasNul(newHostPath)) return kIoInvalidName;
  // RENAME_NOREPLACE makes the existence test and the rename one step; EINVAL is what a file
  // system without the flag answers.
  if (::renameat2(AT_FDCWD, oldHostPath.c_str(), AT_FDCWD, newHostPath.c_str(), RENAME_NOREPLACE) ==
      0)
    return kIoOk;
  // Any other failure is reported as it is, EEXIST becoming kIoAlreadyExists.
  if (errno != EINVAL) return LastCode();
  // File systems without the no-replace flag: test first, then rename.
  if (EntryExists(newHostPath)) return kIoAlreadyExists;
  return ::rename(oldHostPath.c_str(), newHostPath.c_str()) == 0 ? kIoOk : LastCode();
}

int32_t MakeFolder(const std::string& hostPath) {
  if (HasNul(hostPath)) return kIoInvalidName;
  // The new folder gets 0777 less the umask.
  return ::mkdir(hostPath.c_str(), 0777) == 0 ? kIoOk : LastCode();
}

int32_t RemoveFolder(const std::string& hostPath) {
  if (HasNul(hostPath)) return kIoInvalidName;
  return ::rmdir(hostPath.c_str()) == 0 ? kIoOk : LastCode();
}

int32_t ChangeFolder(const std::string& hostPath) {
  if (HasNul(hostPath)) return kIoInvalidName;
  // chdir changes the folder of the whole process, against which every relative host path then
  // resolves.
  return ::chdir(hostPath.c_str()) == 0 ? kIoOk : LastCode();
}

int32_t CurrentFolder(std::string& hostPath) {
  hostPath.clear();
  std::string buffer(4096, '\0');
  // getcwd fails with ERANGE while the buffer is too small; it doubles from 4096 up to 2 MiB, and
  // an ERANGE after that maps to kIoGeneralFailure.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return LastCode();
    buffer.resize(buffer.size() * 2);
  }
  // Assigning from c_str() keeps the text up to getcwd's terminating NUL and drops the unused
  // buffer.
  hostPath = buffer.c_str();
  return kIoOk;
}

int32_t FileSize(const std::string& hostPath, int64_t& size) {
  size = 0;
  File file;
  // Going through Open means a folder, pipe or device gives kIoAccessDenied; the file closes on
  // return.
  int32_t code = file.Open(hostPath, File::Mode::Read);
  if (code != kIoOk) return code;
  return file.Size(size);
}

}  // namespace host::fs
