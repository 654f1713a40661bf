// Saving on Windows: a temporary file beside the target, flushed and moved
// over it with MoveFileExW; Ctrl+C, Ctrl+Break and closing the console
// remove the temporary file.
#include "persistence/save_target.h"

#include <windows.h>
#include <fcntl.h>

#include <atomic>
#include <cassert>
#include <cstring>

#include "persistence/file_io_windows.h"
#include "persistence/windows_paths.h"

namespace corvane {

namespace {

// ---- removing the temporary file when the console is closed or interrupted --

// Read by the handler, which runs on a thread of its own: a fixed buffer
// and a flag.
wchar_t pendingTemporary[32768];
std::atomic<bool> temporaryPending{false};
std::atomic<bool> handlerInstalled{false};

// The temporary file was opened with FILE_SHARE_DELETE: deleting it here
// takes effect when the process ends and its handle goes. FALSE lets the
// next handler, the system's own at the end, end the process.
BOOL WINAPI removeTemporaryOnInterrupt(DWORD) {
  if (temporaryPending.exchange(false)) DeleteFileW(pendingTemporary);
  return FALSE;
}

void armCleanup(const std::wstring& temporary) {
  assert(!temporaryPending && "one save at a time");
  if (temporary.size() >= std::size(pendingTemporary)) return;
  std::memcpy(pendingTemporary, temporary.c_str(), (temporary.size() + 1) * sizeof(wchar_t));
  temporaryPending = true;
  if (!handlerInstalled.exchange(true)) SetConsoleCtrlHandler(removeTemporaryOnInterrupt, TRUE);
}

void disarmCleanup() noexcept { temporaryPending = false; }

// ---- the target ----------------------------------------------------------------

enum class TargetKind { Missing, RegularFile };

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Opened without any access to the contents: enough to tell what the file
// is, and it disturbs no other program's use of it.
HANDLE openForInspection(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identityOf(const std::wstring& path, FileIdentity& identity) {
  HANDLE file = openForInspection(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return known;
}

TargetKind classifyTarget(const std::string& path, const std::wstring& wide) {
  HANDLE file = openForInspection(wide);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return TargetKind::Missing;
    throw FileError(windowsMessage("cannot save to", path, error));
  }
  const FileKind kind = fileKindOf(file);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool readOnly = GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  CloseHandle(file);
  if (kind != FileKind::RegularFile) throw FileError("cannot save to '" + path + "': it is " + fileKindName(kind));
  if (readOnly) throw FileError("cannot save to '" + path + "': the file is read-only");
  return TargetKind::RegularFile;
}

// Replacing needs the right to delete the old file, which a program that
// holds it open without sharing denies; asked before anything is written.
void refuseLockedTarget(const std::string& path, const std::wstring& wide) {
  HANDLE file = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return;
  }
  const DWORD error = GetLastError();
  if (heldByAnotherProgram(error))
    throw FileError("cannot save to '" + path + "': another program has the file open");
  throw FileError(windowsMessage("cannot save to", path, error));
}

void refuseInputAsTarget(const std::string& target, const std::wstring& wide, const std::vector<std::string>& inputs) {
  FileIdentity targetIdentity;
  if (!identityOf(wide, targetIdentity)) return;
  for (const std::string& input : inputs) {
    FileIdentity inputIdentity;
    std::wstring wideInput;
    try {
      wideInput = widePath(input, "cannot read");
    } catch (const FileError&) {
      continue;  // an input that cannot be looked at is no conflict
    }
    if (identityOf(wideInput, inputIdentity) && inputIdentity == targetIdentity)
      throw FileError("will not save to '" + target + "': it is the same file as the input '" + input + "'");
  }
}

TargetKind checkedTarget(const std::string& path, const std::vector<std::string>& inputs) {
  const std::wstring wide = checkedWidePath(path, "cannot save to");
  const TargetKind kind = classifyTarget(path, wide);
  if (kind == TargetKind::RegularFile) {
    refuseInputAsTarget(path, wide, inputs);
    refuseLockedTarget(path, wide);
  }
  return kind;
}

}  // namespace

void SaveTarget::check(const std::string& path, const std::vector<std::string>& inputs) { checkedTarget(path, inputs); }

SaveTarget::SaveTarget(const std::string& path, const std::vector<std::string>& inputs) : path_(path) {
  const TargetKind kind = checkedTarget(path, inputs);
  finalPath_ = path;
  createTemporary(kind == TargetKind::RegularFile);
}

SaveTarget::~SaveTarget() { abandonTemporary(); }

void SaveTarget::openInPlace() {}

void SaveTarget::createTemporary(bool) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        finalPath_ + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    const std::wstring wide = widePath(candidate, "cannot create a file next to");
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (file == INVALID_HANDLE_VALUE) throw FileError(systemMessage("cannot create a file next to", path_));
    temporary_ = candidate;
    armCleanup(wide);
    fd_ = FileDescriptor(descriptorFor(file, _O_WRONLY, "cannot create a file next to", path_));
    return;
  }
  throw FileError("cannot create a temporary file next to '" + path_ + "'");
}

void SaveTarget::commit() {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_.get()))))
    throw FileError(systemMessage("cannot write", path_));
  if (!fd_.close()) throw FileError(systemMessage("cannot write", path_));
  const std::wstring from = widePath(temporary_, "cannot replace");
  const std::wstring to = widePath(finalPath_, "cannot replace");
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (heldByAnotherProgram(error))
      throw FileError("cannot replace '" + path_ + "': another program has the file open");
    throw FileError(windowsMessage("cannot replace", path_, error));
  }
  temporary_.clear();
  disarmCleanup();
}

void SaveTarget::abandonTemporary() noexcept {
  if (temporary_.empty()) return;
  fd_.close();
  try {
    DeleteFileW(widePath(temporary_, "cannot remove").c_str());
  } catch (...) {
    // The name was made from a path that converted: this cannot fail.
  }
  temporary_.clear();
  disarmCleanup();
}

}  // namespace corvane
