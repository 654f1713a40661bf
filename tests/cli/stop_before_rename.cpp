// Preloaded into corvane-cli by the fault tests (LD_PRELOAD): the process
// stops itself (SIGSTOP) right before it renames a temporary file over its
// target. A test that waits for the stop then holds the tool in the middle
// of a save, its temporary file complete and not yet renamed, however busy
// the machine is.
#include <dlfcn.h>
#include <signal.h>

#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  if (std::strstr(from, ".tmp") != nullptr) ::raise(SIGSTOP);
  return next(from, to);
}
