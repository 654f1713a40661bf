// Descriptor-level file access for the memory file and the corpus reader:
// opening inputs without blocking, checking what kind of file they are,
// reading with retries, and a stream buffer that reports every failed write
// by throwing. Paths are the system's bytes on Linux and UTF-8 on Windows
// (opened through the wide API, so any file name works there).
//
// file_io_posix.cpp and file_io_windows.cpp implement it; the build picks one.
//
// The memory file's writer calls the stream buffer directly (sputn), so a
// FileError thrown here reaches the caller with its message intact instead
// of being folded into a stream state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace corvane {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "what 'path': <the system's text for the last error>"
std::string systemMessage(const std::string& what, const std::string& path);

enum class FileKind { RegularFile, Folder, Pipe, CharacterDevice, BlockDevice, Socket, Other };

// "a folder", "a pipe", "a character device", ... for messages.
const char* fileKindName(FileKind kind);

struct FileInfo {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;  // of a regular file
};

// Owns a descriptor and closes it on destruction.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }

  int get() const { return fd_; }
  // Closes now; false (the error kept for systemMessage) when the system
  // reports a failure, which for written data means it may not have arrived.
  bool close();

 private:
  int fd_ = -1;
};

enum class InputKinds { RegularFile, RegularFileOrPipe };

struct OpenedInput {
  FileDescriptor fd;
  FileInfo info;
};

// Opens `path` for reading so that neither a FIFO without a writer nor a
// device can hold up the open, checks the kind on the descriptor itself,
// then reads blocking. Pipes (standard input,
// process substitution, FIFOs) pass only with RegularFileOrPipe. Throws
// FileError naming the path.
OpenedInput openInput(const std::string& path, InputKinds kinds);

// Reads up to `size` bytes, retrying interrupted reads; 0 at the end.
// Throws FileError naming `path`.
std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path);

// The same from `offset` on, leaving the descriptor's position alone, so
// that several threads may read one file at once.
std::size_t readSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset, const std::string& path);

// Tells the system the whole file will be read from front to back, so that
// it reads ahead further. A hint: a refusal changes nothing.
void adviseSequentialReading(int fd) noexcept;

// Buffered writing for std::ostream. Call finish() at the end: the stream's
// own flush() would swallow a failure. Into a regular file, the disk starts
// writing each few megabytes as they are handed over, so that a closing
// fsync finds little left to do.
class DescriptorWriteBuffer : public std::streambuf {
 public:
  DescriptorWriteBuffer(int fd, std::string path);
  ~DescriptorWriteBuffer() override;
  // Writes out what is buffered. Throws FileError.
  void finish() { drain(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  void drain();
  void writeAll(const char* data, std::size_t size);
  void startWriteback();
  int fd_;
  std::string path_;
  // Bytes written in all, and up to where the disk was asked to start writing.
  std::uint64_t written_ = 0;
  std::uint64_t writebackStarted_ = 0;
  std::array<char, 1 << 16> buffer_;
};

}  // namespace corvane
