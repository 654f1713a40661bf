// The soak run: corvane-soak SECONDS [SEED] [--steps N]
//
// Walks through the window's commands from SEED (a random one when none is
// given; printed first) for SECONDS, or until step N, under a display of
// its own (run it under xvfb-run). Exits 0 when every check held; the
// last line it prints names the seed, the step and what failed otherwise.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "soak_diagnostics.h"
#include "soak_files.h"
#include "soak_walk.h"

namespace {

class SoakApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

corvane::soak::Walk* currentWalk = nullptr;
std::uint64_t currentSeed = 0;

// Toolkit assertions and logged errors count as the toolkit's complaints.
void noteAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message) {
  corvane::soak::noteDiagnostic("toolkit assertion in " + function.utf8_string() + " (" + file.utf8_string() + ":" +
                                std::to_string(line) + "): " + condition.utf8_string() + " " + message.utf8_string());
}

class NotingLog : public wxLogStderr {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
    if (level <= wxLOG_Warning) corvane::soak::noteDiagnostic("logged: " + message.utf8_string());
    wxLogStderr::DoLogRecord(level, message, info);
  }
};

void onCrash(int signal) {
  char line[512];
  std::snprintf(line, sizeof line, "soak: FAILED at seed %llu step %llu (%s): crashed with signal %d (%s)\n",
                static_cast<unsigned long long>(currentSeed),
                static_cast<unsigned long long>(currentWalk != nullptr ? currentWalk->stepNow() : 0),
                currentWalk != nullptr ? currentWalk->actionNow() : "start", signal, strsignal(signal));
  corvane::soak::flushDiagnosticsAndWrite(line);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::optional<std::uint64_t> number(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

int usage() {
  std::fprintf(stderr, "usage: corvane-soak SECONDS [SEED] [--steps N]\n");
  return 2;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(SoakApp);

int main(int argc, char** argv) {
  corvane::soak::WalkOptions options;
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> seconds;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument == "--steps" && k + 1 < argc) {
      options.lastStep = number(argv[++k]);
      if (!options.lastStep) return usage();
    } else if (!seconds) {
      if (!(seconds = number(argv[k]))) return usage();
    } else if (!seed) {
      if (!(seed = number(argv[k]))) return usage();
    } else {
      return usage();
    }
  }
  if (!seconds) return usage();
  options.seconds = static_cast<double>(*seconds);
  options.seed = seed ? *seed : std::random_device{}() % 1000000;
  options.sample = CORVANE_SAMPLES_DIR "/genesis.txt";
  currentSeed = options.seed;
  std::printf("soak: seed %llu, %llu s%s\n", static_cast<unsigned long long>(options.seed),
              static_cast<unsigned long long>(*seconds),
              options.lastStep ? (" or " + std::to_string(*options.lastStep) + " steps").c_str() : "");
  std::fflush(stdout);

  // The accessibility bridge would look for a session bus the display lacks.
  setenv("NO_AT_BRIDGE", "1", 1);
  corvane::soak::watchDiagnostics();
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, onCrash);

  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "corvane-soak: the toolkit could not start (is there a display? use xvfb-run -a)\n");
    return 1;
  }
  wxSetAssertHandler(noteAssertion);
  delete wxLog::SetActiveTarget(new NotingLog);
  int result = 1;
  {
    corvane::soak::Fixtures files(options.sample, options.seed);
    corvane::soak::Walk walk(options, files);
    currentWalk = &walk;
    result = walk.run();
    currentWalk = nullptr;
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  corvane::soak::stopWatchingDiagnostics();
  return result;
}
