// File access on Windows: files opened through the wide API, sharing with
// other readers and writers, and kept as C runtime descriptors so that the
// rest of the program handles them as on Linux.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "persistence/file_io.h"
#include "persistence/file_io_common.h"
#include "persistence/file_io_windows.h"
#include "persistence/windows_paths.h"

namespace corvane {

namespace {

constexpr DWORD kLargestTransfer = DWORD{1} << 30;

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

std::string systemMessage(const std::string& what, const std::string& path) {
  return windowsMessage(what, path, GetLastError());
}

FileKind fileKindOf(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileKind::Folder;
      return FileKind::RegularFile;
    }
    case FILE_TYPE_CHAR: return FileKind::CharacterDevice;
    case FILE_TYPE_PIPE: return FileKind::Pipe;
    default: return FileKind::Other;
  }
}

int descriptorFor(HANDLE file, int flags, const std::string& what, const std::string& path) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    throw FileError(what + " '" + path + "': too many files are open");
  }
  return fd;
}

bool FileDescriptor::close() {
  if (fd_ < 0) return true;
  return _close(std::exchange(fd_, -1)) == 0;
}

OpenedInput openInput(const std::string& path, InputKinds kinds) {
  const std::wstring wide = checkedWidePath(path, "cannot read");
  // Backup semantics: a folder opens too, and is then refused by name.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw FileError(systemMessage("cannot open", path));
  OpenedInput input;
  input.fd = FileDescriptor(descriptorFor(file, _O_RDONLY, "cannot open", path));
  input.info.kind = fileKindOf(file);
  LARGE_INTEGER size{};
  if (input.info.kind == FileKind::RegularFile) {
    if (!GetFileSizeEx(file, &size)) throw FileError(systemMessage("cannot read", path));
    input.info.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  refuseInputKind(input.info.kind, kinds, path);
  return input;
}

namespace {

// A finished pipe reports a broken pipe, the end of a file at an offset
// past it reports that end: both are the end of the input here.
std::size_t readResult(BOOL ok, DWORD got, const std::string& path) {
  if (ok) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  throw FileError(windowsMessage("cannot read", path, error));
}

}  // namespace

std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path) {
  DWORD got = 0;
  const BOOL ok = ReadFile(handleOf(fd), data, static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer)), &got,
                           nullptr);
  return readResult(ok, got, path);
}

// With an offset in OVERLAPPED, ReadFile on a handle opened for ordinary
// reads reads there; the position it leaves is never used, every reader
// names its own offset.
std::size_t readSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset, const std::string& path) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const BOOL ok =
      ReadFile(handleOf(fd), data, static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer)), &got, &at);
  return readResult(ok, got, path);
}

// Windows reads ahead on its own once it sees reads follow each other.
void adviseSequentialReading(int) noexcept {}

void DescriptorWriteBuffer::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer));
    if (!WriteFile(handleOf(fd_), data, piece, &written, nullptr))
      throw FileError(systemMessage("cannot write", path_));
    if (written == 0) throw FileError(windowsMessage("cannot write", path_, ERROR_DISK_FULL));
    data += written;
    size -= written;
    written_ += written;
  }
}

// Windows writes back on its own; FlushFileBuffers at the end waits for it.
void DescriptorWriteBuffer::startWriteback() {}

}  // namespace corvane
