#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/console.h"

namespace corvane::cli {

// A standard descriptor the caller closed would otherwise be handed to the
// next file opened, and text meant for stdout could land in a model file.
// Read-only /dev/null keeps the slot taken and still makes writes fail.
void prepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

int standardOutputDescriptor() { return STDOUT_FILENO; }

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace corvane::cli
