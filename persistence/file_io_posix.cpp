// File access on Linux: descriptors, O_NONBLOCK opens, pread, and
// sync_file_range to start the disk early.
#include "persistence/file_io_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "persistence/file_io_common.h"

namespace corvane {

namespace {
// Eight MiB, as 8 << 20 is 8388608: writeAll() starts writeback once this many bytes have gone out
// since the last start.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
}  // namespace

std::string systemMessage(const std::string& what, const std::string& path) {
  // The reason comes from errno, so this must be called before another system call can overwrite
  // it.
  return what + " '" + path + "': " + std::strerror(errno);
}

FileKind fileKindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::RegularFile;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Pipe;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

bool FileDescriptor::close() {
  // A negative descriptor owns nothing, so closing twice succeeds the second time.
  if (fd_ < 0) return true;
  // Linux frees the descriptor even when close() reports EINTR: never retry.
  return ::close(std::exchange(fd_, -1)) == 0;
}

OpenedInput openInput(const std::string& path, InputKinds kinds) {
  OpenedInput input;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  input.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (input.fd.get() < 0) throw FileError(systemMessage("cannot open", path));
  struct stat info {};
  if (::fstat(input.fd.get(), &info) != 0) throw FileError(systemMessage("cannot read", path));
  input.info = {fileKindOf(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
  // The kind comes from the open descriptor rather than the path, so what is judged here is what
  // will be read.
  refuseInputKind(input.info.kind, kinds, path);
  // Only the open was to be non-blocking. With the flag left on, reading an empty pipe would fail
  // with EAGAIN, which retried() throws as an error.
  const int flags = ::fcntl(input.fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(input.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw FileError(systemMessage("cannot read", path));
  return input;
}

namespace {

// Retries a read the system interrupted; throws FileError naming `path`.
template <typename Read>
std::size_t retried(Read&& read, const std::string& path) {
  for (;;) {
    const ssize_t got = read();
    // Zero is passed on as the end of the input.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FileError(systemMessage("cannot read", path));
  }
}

}  // namespace

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path) {
  return retried([&] { return ::read(fd, data, size); }, path);
}

std::size_t readSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset, const std::string& path) {
  // pread leaves the descriptor's position alone, so readers at different offsets can share one
  // descriptor.
  return retried([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); }, path);
}

void adviseSequentialReading(int fd) noexcept { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

void DescriptorWriteBuffer::writeAll(const char* data, std::size_t size) {
  // One write may take only part of the data, so the loop goes on from the first byte not yet
  // taken.
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno, so one is set here to give the message a reason.
      if (written == 0) errno = ENOSPC;
      throw FileError(systemMessage("cannot write", path_));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  // With calls of 3 MiB each, the third brings the total to 9 MiB and starts writeback for all
  // nine; the next start is then due at 17 MiB or later.
  if (written_ - writebackStarted_ >= kWritebackStep) startWriteback();
}

// A hint: where the descriptor is no file on a disk it fails and changes nothing.
void DescriptorWriteBuffer::startWriteback() {
  (void)::sync_file_range(fd_, static_cast<off64_t>(writebackStarted_),
                          static_cast<off64_t>(written_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
  // Moves on even if the hint failed, so the same range is not asked for again.
  writebackStarted_ = written_;
}

}  // namespace corvane
