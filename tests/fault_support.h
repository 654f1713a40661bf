// Faults for the fault injection tests: small file systems that fill up or
// refuse writes, address-space limits that make allocations fail, and child
// processes to inflict them on.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// AddressSanitizer reserves terabytes of address space up front, so a
// lowered RLIMIT_AS stops it rather than the code under test.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
inline constexpr const char* kNoAddressLimitUnderAsan =
    "an address-space limit cannot be tested under AddressSanitizer, which reserves terabytes of address space";

// A tmpfs mounted on a new folder for the life of the object. Mounting
// needs root (or CAP_SYS_ADMIN); where it is refused, mounted() is false
// and error() says why.
class TmpfsMount {
 public:
  TmpfsMount(std::filesystem::path where, const std::string& options) : path_(std::move(where)) {
    std::filesystem::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }
  // Read-only stops root too, which file permissions do not.
  bool makeReadOnly() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string error_;
};

// Bytes of address space process `pid` (0: this one) has mapped now.
inline std::size_t addressSpaceOf(pid_t pid) {
  std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmSize:") {
      std::size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// Lets process `pid` (0: this one) map only `headroom` more bytes than it
// has now. The hard limit stays, so the limit can be lifted again.
inline bool limitAddressSpace(pid_t pid, std::size_t headroom) {
  rlimit limit{};
  if (::prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0) return false;
  limit.rlim_cur = addressSpaceOf(pid) + headroom;
  return ::prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}

inline void liftAddressSpaceLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_AS, &limit);
}

// Starts `arguments[0]` with stdout and stderr going to the given files,
// stdin from /dev/null, and `environment` ("NAME=value") added to this
// process's, replacing a variable of the same name (the child's getenv
// would find the first of two). Descriptors the caller opened with O_CLOEXEC stay behind; open
// any others that way too.
inline pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err,
                   const std::vector<std::string>& environment = {}) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  const auto replaced = [&](std::string_view inherited) {
    return std::any_of(environment.begin(), environment.end(), [&](const std::string& variable) {
      const std::size_t nameEnd = variable.find('=');
      return nameEnd != std::string::npos &&
             inherited.substr(0, nameEnd + 1) == std::string_view(variable).substr(0, nameEnd + 1);
    });
  };
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (!replaced(*variable)) envp.push_back(*variable);
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {  // only async-signal-safe calls from here on
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || outFd < 0 || errFd < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Whether `pid` has ended; it stays to be waited for.
inline bool hasExited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// The raw wait status of `pid`.
inline int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace corvane::testing
