// What opening, reading and writing files do the same way on every system.
#include <cassert>
#include <cstring>
#include <exception>

#include "persistence/file_io.h"
#include "persistence/file_io_common.h"

namespace corvane {

// Supplies the wording and the check for input kinds, the move of descriptor ownership, and the
// buffering in front of writeAll. In the write buffer, overflow, xsputn, sync and finish all go
// through drain, which keeps bytes in the order they were given.
const char* fileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::RegularFile: return "a regular file";
    case FileKind::Folder: return "a folder";
    case FileKind::Pipe: return "a pipe";
    case FileKind::CharacterDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Socket: return "a socket";
    case FileKind::Other: break;
  }
  return "a special file";
}

void refuseInputKind(FileKind kind, InputKinds kinds, const std::string& path) {
  if (kind == FileKind::RegularFile || (kinds == InputKinds::RegularFileOrPipe && kind == FileKind::Pipe)) return;
  throw FileError("cannot read '" + path + "': it is " + fileKindName(kind) + ", not " +
                  (kinds == InputKinds::RegularFile ? "a regular file" : "a regular file or a pipe"));
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken; other is left with -1, so
    // just one object closes it.
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DescriptorWriteBuffer::DescriptorWriteBuffer(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// Bytes still buffered here were never finished, unless a failure is on its
// way out.
DescriptorWriteBuffer::~DescriptorWriteBuffer() { assert(pptr() == pbase() || std::uncaught_exceptions() > 0); }

void DescriptorWriteBuffer::drain() {
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  // setp moves only the pointers, so the pending bytes are still there for writeAll.
  setp(buffer_.data(), buffer_.data() + buffer_.size());  // dropped on failure: the file is abandoned then
  writeAll(buffer_.data(), pending);
}

DescriptorWriteBuffer::int_type DescriptorWriteBuffer::overflow(int_type c) {
  drain();
  // After the drain there is room, so sputc stores the character without coming back here.
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize DescriptorWriteBuffer::xsputn(const char* data, std::streamsize size) {
  const auto bytes = static_cast<std::size_t>(size);
  // With 60000 of 65536 bytes used, a 10000-byte block exceeds the 5536 left: the buffer is
  // drained and the block copied in. A 70000-byte block would be written directly after the drain.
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
