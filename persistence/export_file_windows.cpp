// Appending an exported line on Windows: writes at the end through the wide
// API, SetEndOfFile to undo, FlushFileBuffers before the success.
#include <windows.h>

#include "persistence/export_file.h"
#include "persistence/file_io.h"
#include "persistence/file_io_windows.h"
#include "persistence/windows_paths.h"

namespace corvane {

// Appends to a regular file through a Windows handle and can cut it back to the length it had when
// opened. The constructor stores that length in originalSize_; endsWithLineEnd, append and
// undoAndThrow position the file from it. commit flushes and then closes the handle, so it has to
// be the last call.
struct ExportFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // The member is reset before CloseHandle runs, so the destructor never closes the handle a
  // second time.
  bool close() { return CloseHandle(std::exchange(file, INVALID_HANDLE_VALUE)) != 0; }
};

namespace {

// The default argument is evaluated at each call, so it picks up the last error at that point.
// Callers that do other work first save the code and pass it in.
ExportError failure(const std::string& path, const char* what, bool opened, DWORD error = GetLastError()) {
  return ExportError(windowsMessage(what, path, error), opened);
}

bool moveTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

ExportFile::ExportFile(const std::string& path) : path_(path), file_(std::make_unique<Handle>()) {
  std::wstring wide;
  try {
    wide = checkedWidePath(path, "cannot open");
  } catch (const FileError& e) {
    throw ExportError(e.what(), false);
  }
  // Other programs may read the file meanwhile but not open it for writing. Backup semantics let a
  // folder open too, so that the kind check below refuses it with its own message.
  file_->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file_->file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (heldByAnotherProgram(error))
      throw ExportError("cannot open '" + path_ + "': another program has the file open", false);
    throw failure(path_, "cannot open", false, error);
  }
  if (fileKindOf(file_->file) != FileKind::RegularFile)
    throw ExportError("'" + path_ + "' is not a regular file", false);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_->file, &size)) throw failure(path_, "cannot examine", false);
  originalSize_ = static_cast<std::uint64_t>(size.QuadPart);
}

ExportFile::~ExportFile() = default;

bool ExportFile::endsWithLineEnd() const {
  if (originalSize_ == 0) return true;
  char last = 0;
  DWORD got = 0;
  if (!moveTo(file_->file, originalSize_ - 1) || !ReadFile(file_->file, &last, 1, &got, nullptr) || got != 1)
    throw failure(path_, "cannot read", true);
  return last == '\n' || last == '\r';
}

void ExportFile::append(std::string_view bytes) {
  // A newly opened handle stands at offset 0, so without this move the bytes would overwrite the
  // start of the file.
  if (!moveTo(file_->file, originalSize_)) undoAndThrow("cannot write");
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file_->file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      undoAndThrow("cannot write");
    if (written == 0) {
      // WriteFile succeeded here and left no error code, yet undoAndThrow takes its message from
      // the last error.
      SetLastError(ERROR_DISK_FULL);
      undoAndThrow("cannot write");
    }
    bytes.remove_prefix(written);
  }
}

void ExportFile::commit() {
  if (!FlushFileBuffers(file_->file)) undoAndThrow("cannot write");
  if (!file_->close()) throw failure(path_, "cannot close", true);
}

void ExportFile::undoAndThrow(const char* what) {
  // Saved first, since moving and truncating can replace the last error.
  const DWORD error = GetLastError();
  if (moveTo(file_->file, originalSize_)) SetEndOfFile(file_->file);
  throw failure(path_, what, true, error);
}

}  // namespace corvane
