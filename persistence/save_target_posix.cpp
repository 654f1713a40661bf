// Saving on Linux: rename(2) over the target, signals that remove the
// temporary file, links followed, owner and permissions kept.
#include "persistence/save_target.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "persistence/file_io_posix.h"

namespace corvane {

namespace {

// ---- removing the temporary file on a signal --------------------------------

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: only a fixed buffer and a flag are safe to touch there.
char pendingTemporary[PATH_MAX];
volatile std::sig_atomic_t temporaryPending = 0;

void removeTemporaryAndReraise(int signal) {
  if (temporaryPending) ::unlink(pendingTemporary);
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered with the default action once the handler returns
}

sigset_t cleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCleanupSignals) sigaddset(&set, signal);
  return set;
}

// Keeps the cleanup signals away from this thread while a temporary file is
// created and recorded, so that none can arrive in between.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    const sigset_t set = cleanupSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

struct InstalledHandlers {
  bool installed[std::size(kCleanupSignals)] = {};
  struct sigaction previous[std::size(kCleanupSignals)] = {};
};
InstalledHandlers handlers;

void armCleanup(const std::string& temporary) {
  assert(!temporaryPending && "one save at a time");
  if (temporary.size() >= sizeof pendingTemporary) return;  // cannot be opened either
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  temporaryPending = 1;
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndReraise;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k) {
    struct sigaction& previous = handlers.previous[k];
    if (::sigaction(kCleanupSignals[k], nullptr, &previous) != 0) continue;
    const bool byDefault = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
    handlers.installed[k] = byDefault && ::sigaction(kCleanupSignals[k], &action, nullptr) == 0;
  }
}

void disarmCleanup() noexcept {
  temporaryPending = 0;
  for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k)
    if (std::exchange(handlers.installed[k], false)) ::sigaction(kCleanupSignals[k], &handlers.previous[k], nullptr);
}

// ---- paths -------------------------------------------------------------------

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string readLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw FileError(systemMessage("cannot follow the link", path));
    if (static_cast<std::size_t>(length) < target.size()) return target.substr(0, static_cast<std::size_t>(length));
    target.resize(target.size() * 2);
  }
}

// The path of the file `path` names once every link in its last component
// is followed; it need not exist yet (a link may name a file to create).
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    const std::string target = readLink(current);
    current = target.starts_with('/') ? target : directoryOf(current) + target;
  }
  throw FileError("cannot save to '" + path + "': too many levels of symbolic links");
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Best effort: where the owner cannot be kept, the group may still be.
void takeOwnerAndMode(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // The file stays the saving user's.
  }
  (void)::fchmod(fd, replaced.st_mode & 07777);  // after chown, which may clear set-id bits
}

// Makes the rename itself durable; a folder that cannot be synced (some
// file systems) leaves the save as safe as the file system allows.
void syncFolderOf(const std::string& path) {
  const std::string folder = directoryOf(path);
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

// Freeing the blocks of a replaced file happens when its last reference
// goes, and takes tens of milliseconds for a file of a hundred megabytes. A
// reference held across the rename moves that work to a thread of its own;
// the file has no name by then, and the system frees it at the latest when
// the process ends. O_PATH opens nothing for reading or writing.
constexpr std::uint64_t kReleasedAsideBytes = std::uint64_t{8} << 20;

FileDescriptor holdReplaced(const std::string& path) {
  return FileDescriptor(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

void releaseAside(FileDescriptor held) noexcept {
  if (held.get() < 0) return;
  try {
    std::thread([released = std::move(held)] {}).detach();
  } catch (...) {
    // No thread: it is released here as the handle goes.
  }
}

}  // namespace

namespace {

enum class TargetKind { Missing, RegularFile, Stream };

TargetKind classifyTarget(const std::string& path, struct stat& info) {
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) throw FileError(systemMessage("cannot save to", path));
    return TargetKind::Missing;
  }
  if (S_ISREG(info.st_mode)) return TargetKind::RegularFile;
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return TargetKind::Stream;
  throw FileError("cannot save to '" + path + "': it is " + fileKindName(fileKindOf(info.st_mode)));
}

void refuseInputAsTarget(const std::string& target, const struct stat& targetInfo,
                         const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    struct stat inputInfo {};
    if (::stat(input.c_str(), &inputInfo) == 0 && sameFile(inputInfo, targetInfo))
      throw FileError("will not save to '" + target + "': it is the same file as the input '" + input + "'");
  }
}

TargetKind checkedTarget(const std::string& path, const std::vector<std::string>& inputs, struct stat& info) {
  const TargetKind kind = classifyTarget(path, info);
  if (kind != TargetKind::Missing) refuseInputAsTarget(path, info, inputs);
  return kind;
}

}  // namespace

void SaveTarget::check(const std::string& path, const std::vector<std::string>& inputs) {
  struct stat info {};
  checkedTarget(path, inputs, info);
}

SaveTarget::SaveTarget(const std::string& path, const std::vector<std::string>& inputs) : path_(path) {
  struct stat info {};
  const TargetKind kind = checkedTarget(path, inputs, info);
  if (kind == TargetKind::Stream) {
    openInPlace();
  } else {
    finalPath_ = followLinks(path);
    createTemporary(kind == TargetKind::RegularFile);
  }
}

SaveTarget::~SaveTarget() { abandonTemporary(); }

void SaveTarget::openInPlace() {
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
  fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd_.get() < 0 && errno == ENXIO)
    throw FileError("cannot save to '" + path_ + "': it is a pipe that no program reads");
  if (fd_.get() < 0) throw FileError(systemMessage("cannot save to", path_));
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) throw FileError(systemMessage("cannot save to", path_));
  if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
    throw FileError("cannot save to '" + path_ + "': it changed while it was opened");
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw FileError(systemMessage("cannot save to", path_));
}

void SaveTarget::createTemporary(bool replacing) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = finalPath_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    CleanupSignalsBlocked blocked;
    FileDescriptor fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno == EEXIST) continue;
    if (fd.get() < 0) throw FileError(systemMessage("cannot create a file next to", path_));
    temporary_ = candidate;
    fd_ = std::move(fd);
    armCleanup(temporary_);
    if (struct stat replaced {}; replacing && ::stat(finalPath_.c_str(), &replaced) == 0) {
      takeOwnerAndMode(fd_.get(), replaced);
      replacedBytes_ = static_cast<std::uint64_t>(replaced.st_size);
    }
    return;
  }
  throw FileError("cannot create a temporary file next to '" + path_ + "'");
}

void SaveTarget::commit() {
  if (temporary_.empty()) {
    if (!fd_.close()) throw FileError(systemMessage("cannot write", path_));
    return;
  }
  if (::fsync(fd_.get()) != 0) throw FileError(systemMessage("cannot write", path_));
  if (!fd_.close()) throw FileError(systemMessage("cannot write", path_));
  FileDescriptor replaced = replacedBytes_ >= kReleasedAsideBytes ? holdReplaced(finalPath_) : FileDescriptor();
  if (::rename(temporary_.c_str(), finalPath_.c_str()) != 0) throw FileError(systemMessage("cannot replace", path_));
  releaseAside(std::move(replaced));
  temporary_.clear();
  disarmCleanup();  // only now: a signal before the rename must still remove the file
  syncFolderOf(finalPath_);
}

void SaveTarget::abandonTemporary() noexcept {
  if (temporary_.empty()) return;
  fd_.close();
  ::unlink(temporary_.c_str());
  temporary_.clear();
  disarmCleanup();
}

}  // namespace corvane
