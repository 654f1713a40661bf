// A libFuzzer target around one check of fuzz_checks.h, chosen at compile
// time by CORVANE_FUZZ_CHECK. A failed check aborts, which libFuzzer
// records as a crash together with its input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = corvane::fuzz::CORVANE_FUZZ_CHECK({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
