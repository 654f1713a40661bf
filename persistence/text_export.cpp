#include "persistence/text_export.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// Closes the descriptor it holds, also when a constructor throws later on.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports whether the close succeeded.
  bool close() {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
  }
};

class ExportFile {
 public:
  explicit ExportFile(const std::string& path) : path_(path) {
    // Non-blocking, so that a FIFO without a reader is refused instead of
    // hanging the program.
    fd_.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_.fd < 0) throw failure("cannot open", false);
    struct stat status {};
    if (::fstat(fd_.fd, &status) != 0) throw failure("cannot examine", false);
    if (!S_ISREG(status.st_mode)) throw ExportError("'" + path_ + "' is not a regular file", false);
    originalSize_ = status.st_size;
  }
  bool endsWithLineEnd() const {
    if (originalSize_ == 0) return true;
    char last = 0;
    if (::pread(fd_.fd, &last, 1, originalSize_ - 1) != 1) throw failure("cannot read", true);
    return last == '\n' || last == '\r';
  }

  void append(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) undoAndThrow("cannot write");
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void commit() {
    if (::fsync(fd_.fd) != 0) undoAndThrow("cannot write");
    if (!fd_.close()) throw failure("cannot close", true);
  }

 private:
  [[noreturn]] void undoAndThrow(const char* what) {
    const int error = errno;
    (void)::ftruncate(fd_.fd, originalSize_);
    errno = error;
    throw failure(what, true);
  }
  ExportError failure(const char* what, bool opened) const {
    return ExportError(std::string(what) + " '" + path_ + "': " + std::strerror(errno), opened);
  }

  std::string path_;
  Descriptor fd_;
  off_t originalSize_ = 0;
};

}  // namespace

void appendExportLine(const std::string& path, std::string_view utf8Text) {
  ExportFile file(path);
  std::string line;
  if (!file.endsWithLineEnd()) line += kExportLineEnd;
  line += utf8Text;
  line += kExportLineEnd;
  file.append(line);
  file.commit();
}

}  // namespace corvane
