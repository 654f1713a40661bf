// Where a saved file goes and how it gets there, so that a failed or
// interrupted save never destroys what the target held.
//
// - A target that exists and is a character device or a FIFO (/dev/null,
//   a pipe another program reads) is written in place: it is never replaced
//   by a regular file. A FIFO that no program reads is refused rather than
//   waited for. Folders, block devices and sockets are refused.
// - Any other target is written to a temporary file beside the file the
//   path names (symbolic links are followed, so the link stays and the file
//   it names gets the new content), flushed to disk and renamed over it.
//   The new file takes the old one's owner where the process may set it,
//   and its permissions. Other hard links to the old file keep the old
//   content: replacing atomically matters more than sharing. Freeing the
//   storage of a large replaced file is left to a thread of its own.
// - A target that is the same file (device and inode) as one of the inputs
//   is refused, whatever name or link leads to it.
// - SIGINT, SIGTERM and SIGHUP while the temporary file exists remove it,
//   then end the process as the signal would have (only where the signal's
//   action was the default one; a program's own handlers stay untouched).
//   On Windows, Ctrl+C, Ctrl+Break and closing the console do the same.
//
// On Windows the rules differ where the system does: a device is never
// written (CON, NUL and the like are refused by name), nor a read-only
// file or one another program holds open without sharing it; links are not
// followed; the temporary file is flushed and moved over the target with
// MoveFileExW, writing through.
//
// One save at a time: the temporary file is recorded for the signal
// handler in a single static slot. save_target_posix.cpp and
// save_target_windows.cpp implement it; the build picks one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/file_io.h"

namespace corvane {

class SaveTarget {
 public:
  // The checks made before anything is written: throws FileError when
  // `path` is of a kind that is never written, or is the same file as one
  // of `inputs` (inputs that cannot be looked at are no conflict).
  static void check(const std::string& path, const std::vector<std::string>& inputs);

  // Decides how `path` is written and opens what is written. Throws FileError.
  SaveTarget(const std::string& path, const std::vector<std::string>& inputs);
  // Removes the temporary file unless commit() succeeded.
  ~SaveTarget();
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;

  int fd() const { return fd_.get(); }
  // Makes what was written the target's content. Throws FileError.
  void commit();

 private:
  void openInPlace();
  // `replacing`: a regular file is there, whose owner, permissions and
  // size the new file takes or notes.
  void createTemporary(bool replacing);
  void abandonTemporary() noexcept;

  std::string path_;       // as given, for messages
  std::string finalPath_;  // the file replaced, links followed
  std::string temporary_;  // empty when written in place or committed
  FileDescriptor fd_;
  std::uint64_t replacedBytes_ = 0;  // the size of the file replaced, if any
};

}  // namespace corvane
