// Appending an exported line on Linux: O_APPEND writes, ftruncate to undo.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "persistence/export_file.h"

namespace corvane {

// Appends to a regular file so that a failed write can be cut back. The constructor records the
// length in originalSize_, which endsWithLineEnd uses to find the last byte and undoAndThrow uses
// as the length to restore. commit comes last, because it closes the descriptor the other methods
// work on.
struct ExportFile::Handle {
  int fd = -1;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports whether the close succeeded.
  bool close() {
    const int closing = fd;
    // Cleared before the close, so the destructor does not close the same number again, even when
    // this close reports a failure.
    fd = -1;
    return ::close(closing) == 0;
  }
};

namespace {

ExportError failure(const std::string& path, const char* what, bool opened) {
  return ExportError(std::string(what) + " '" + path + "': " + std::strerror(errno), opened);
}

}  // namespace

ExportFile::ExportFile(const std::string& path) : path_(path), file_(std::make_unique<Handle>()) {
  // Non-blocking, so that a FIFO without a reader is refused instead of
  // hanging the program.
  file_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file_->fd < 0) throw failure(path_, "cannot open", false);
  struct stat status {};
  if (::fstat(file_->fd, &status) != 0) throw failure(path_, "cannot examine", false);
  if (!S_ISREG(status.st_mode)) throw ExportError("'" + path_ + "' is not a regular file", false);
  originalSize_ = static_cast<std::uint64_t>(status.st_size);
}

ExportFile::~ExportFile() = default;

bool ExportFile::endsWithLineEnd() const {
  if (originalSize_ == 0) return true;
  char last = 0;
  // With a length of 10 this reads offset 9. Bytes appended since the open do not count.
  if (::pread(file_->fd, &last, 1, static_cast<off_t>(originalSize_ - 1)) != 1) throw failure(path_, "cannot read", true);
  return last == '\n' || last == '\r';
}

void ExportFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_->fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) undoAndThrow("cannot write");
    // A write may take only part: if 60 of 100 bytes went out, the next round writes the remaining
    // 40.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ExportFile::commit() {
  if (::fsync(file_->fd) != 0) undoAndThrow("cannot write");
  if (!file_->close()) throw failure(path_, "cannot close", true);
}

void ExportFile::undoAndThrow(const char* what) {
  // ftruncate may overwrite errno, and failure() reads it for the message.
  const int error = errno;
  (void)::ftruncate(file_->fd, static_cast<off_t>(originalSize_));
  errno = error;
  throw failure(path_, what, true);
}

}  // namespace corvane
