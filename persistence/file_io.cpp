#include "persistence/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

namespace {
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
}  // namespace

std::string systemMessage(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

const char* fileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::close() {
  if (fd_ < 0) return true;
  // Linux frees the descriptor even when close() reports EINTR: never retry.
  return ::close(std::exchange(fd_, -1)) == 0;
}

namespace {

bool kindAllowed(const struct stat& info, InputKinds kinds) {
  return S_ISREG(info.st_mode) || (kinds == InputKinds::RegularFileOrPipe && S_ISFIFO(info.st_mode));
}

const char* kindsName(InputKinds kinds) {
  return kinds == InputKinds::RegularFile ? "a regular file" : "a regular file or a pipe";
}

}  // namespace

OpenedInput openInput(const std::string& path, InputKinds kinds) {
  OpenedInput input;
  input.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (input.fd.get() < 0) throw FileError(systemMessage("cannot open", path));
  if (::fstat(input.fd.get(), &input.info) != 0) throw FileError(systemMessage("cannot read", path));
  if (!kindAllowed(input.info, kinds))
    throw FileError("cannot read '" + path + "': it is " + fileKindName(input.info.st_mode) + ", not " +
                    kindsName(kinds));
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
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FileError(systemMessage("cannot read", path));
  }
}

}  // namespace

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path) {
  return retried([&] { return ::read(fd, data, size); }, path);
}

std::size_t readSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset, const std::string& path) {
  return retried([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); }, path);
}

DescriptorWriteBuffer::DescriptorWriteBuffer(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void DescriptorWriteBuffer::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      throw FileError(systemMessage("cannot write", path_));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  if (written_ - writebackStarted_ >= kWritebackStep) startWriteback();
}

// A hint: where the descriptor is no file on a disk it fails and changes nothing.
void DescriptorWriteBuffer::startWriteback() {
  (void)::sync_file_range(fd_, static_cast<off64_t>(writebackStarted_),
                          static_cast<off64_t>(written_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
  writebackStarted_ = written_;
}

void DescriptorWriteBuffer::drain() {
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());  // dropped on failure: the file is abandoned then
  writeAll(buffer_.data(), pending);
}

DescriptorWriteBuffer::int_type DescriptorWriteBuffer::overflow(int_type c) {
  drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize DescriptorWriteBuffer::xsputn(const char* data, std::streamsize size) {
  const auto bytes = static_cast<std::size_t>(size);
  if (bytes > static_cast<std::size_t>(epptr() - pptr())) {
    drain();
    if (bytes >= buffer_.size()) {  // large blocks go straight out
      writeAll(data, bytes);
      return size;
    }
  }
  std::memcpy(pptr(), data, bytes);
  pbump(static_cast<int>(bytes));
  return size;
}

int DescriptorWriteBuffer::sync() {
  drain();
  return 0;
}

}  // namespace corvane
