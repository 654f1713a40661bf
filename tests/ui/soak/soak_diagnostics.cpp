/*
 * Collects complaints from two sources into one list: GLib messages through a log handler, and
 * other text on standard error through a pipe that a reader thread searches and passes on to the
 * terminal. watchDiagnostics() sets both up, and takeDiagnostics() waits until the reader has
 * caught up before it empties the list. stopWatchingDiagnostics() puts standard error back and
 * joins the reader.
 */
#include "soak_diagnostics.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace corvane::soak {

namespace {

// Lines written by the handler below start with this; the pipe's reader
// leaves them alone, since the handler has noted them already.
constexpr std::string_view kHandledPrefix = "soak: GLib ";
// Written into the pipe by takeDiagnostics(): everything before it was read
// when the reader meets it. Never copied out.
constexpr std::string_view kSyncPrefix = "\x1esoak-sync ";

// What counts when it shows on standard error.
constexpr std::string_view kTelltales[] = {"-CRITICAL **", "-WARNING **", "Invalid rectangle"};

// The mutex guards said and both sync counters. The descriptors are set before the reader starts,
// which reads them without the lock.
struct Watch {
  std::mutex mutex;
  std::condition_variable synced;
  std::vector<std::string> said;
  std::uint64_t syncsSent = 0;
  std::uint64_t syncsSeen = 0;
  int realError = -1;  // the terminal's standard error
  int pipeRead = -1;
  std::thread reader;
  bool watching = false;
};

Watch& watch() {
  static Watch* instance = new Watch;  // lives until exit, past every static destructor
  return *instance;
}

void writeAll(int fd, const char* data, std::size_t size) {
  // write() may take only a part: if 60 of 100 bytes went out, the next round sends the other 40.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Takes the lock itself, so a caller must not hold it. Both the reader and whichever thread logs
// through GLib come here.
void note(std::string text) {
  Watch& w = watch();
  std::lock_guard lock(w.mutex);
  w.said.push_back(std::move(text));
}

// Tests bits instead of comparing values, because the level can carry flags such as the fatal one
// beside it.
const char* levelName(GLogLevelFlags level) {
  if (level & G_LOG_LEVEL_ERROR) return "ERROR";
  if (level & G_LOG_LEVEL_CRITICAL) return "CRITICAL";
  if (level & G_LOG_LEVEL_WARNING) return "WARNING";
  return "message";
}

void onGLibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (!(level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))) {
    g_log_default_handler(domain, level, message, nullptr);
    return;
  }
  const std::string text =
      std::string(domain != nullptr ? domain : "(no domain)") + "-" + levelName(level) + ": " + message;
  // Noted directly, then written with the handled prefix, so the reader shows the line on the
  // terminal without noting it twice.
  note(text);
  const std::string line = std::string(kHandledPrefix) + text + "\n";
  writeAll(STDERR_FILENO, line.data(), line.size());
}

void readLines() {
  Watch& w = watch();
  // Holds an unfinished line between reads: after "abc\nde" the line "abc" is handled and "de"
  // waits for its rest.
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(w.pipeRead, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(pending.data() + start, end - start);
      // Another thread's unfinished line may come before the mark.
      if (const std::size_t mark = line.find(kSyncPrefix); mark != std::string_view::npos) {
        {
          std::lock_guard lock(w.mutex);
          // Marks are counted, not parsed; their number in the text plays no part here.
          ++w.syncsSeen;
        }
        w.synced.notify_all();
        // Text before the mark is treated as a line of its own, while a mark standing alone leaves
        // nothing to pass on.
        line = line.substr(0, mark);
        if (line.empty()) continue;
      }
      writeAll(w.realError, line.data(), line.size());
      writeAll(w.realError, "\n", 1);
      if (line.starts_with(kHandledPrefix)) continue;
      for (std::string_view telltale : kTelltales)
        if (line.find(telltale) != std::string_view::npos) {
          note("on standard error: " + std::string(line));
          // One note for a line, even if it holds several telltales.
          break;
        }
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) writeAll(w.realError, pending.data(), pending.size());
}

}  // namespace

void noteDiagnostic(const std::string& text) { note(text); }

void watchDiagnostics() {
  Watch& w = watch();
  // The flags belong in the mask because GLib passes a handler only messages whose level bits it
  // was registered for, fatal and recursive ones included.
  const GLogLevelFlags levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "GdkPixbuf", "Pango", "Atk",
                             "atk-bridge", "dbind", "GModule", "Gsk", "Wnck"})
    g_log_set_handler(domain, levels, onGLibMessage, nullptr);
  g_log_set_default_handler(onGLibMessage, nullptr);

  int ends[2];
  // The handlers are already in place, so without a pipe GLib messages are still noted and
  // takeDiagnostics() skips the waiting.
  if (::pipe(ends) != 0) return;
  // Kept before descriptor 2 is pointed at the pipe; the reader writes here, since writing to
  // standard error would feed its own pipe.
  w.realError = ::dup(STDERR_FILENO);
  ::fcntl(w.realError, F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
  w.pipeRead = ends[0];
  w.watching = true;
  w.reader = std::thread(readLines);
}

std::vector<std::string> takeDiagnostics() {
  Watch& w = watch();
  if (w.watching) {
    std::unique_lock lock(w.mutex);
    const std::uint64_t mark = ++w.syncsSent;
    // The lock must be free during the write: with a full pipe the write waits for the reader, and
    // the reader needs the lock to note a line or count a mark.
    lock.unlock();
    const std::string line = std::string(kSyncPrefix) + std::to_string(mark) + "\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
    lock.lock();
    // The third call waits until three marks were seen. The condition is tested before sleeping,
    // so a mark already read is not missed.
    w.synced.wait(lock, [&] { return w.syncsSeen >= mark; });
  }
  std::lock_guard lock(w.mutex);
  return std::exchange(w.said, {});
}

void stopWatchingDiagnostics() {
  Watch& w = watch();
  if (!w.watching) return;
  // From here takeDiagnostics() no longer waits for a reader that is about to end.
  w.watching = false;
  // The reader ends when no write end is left: standard error takes the
  // terminal's again.
  ::dup2(w.realError, STDERR_FILENO);
  // Joined before the pipe is closed, so the reader never reads from a closed descriptor.
  w.reader.join();
  ::close(w.pipeRead);
  w.pipeRead = -1;
}

void flushDiagnosticsAndWrite(const char* line) {
  Watch& w = watch();
  const int out = w.realError >= 0 ? w.realError : STDERR_FILENO;
  if (w.pipeRead >= 0) {
    // Non-blocking, so the loop below ends once the pipe is empty instead of waiting for more. The
    // reader shares this setting and ends on an empty pipe too, so takeDiagnostics() must not be
    // called afterwards.
    const int flags = ::fcntl(w.pipeRead, F_GETFL);
    ::fcntl(w.pipeRead, F_SETFL, flags | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = ::read(w.pipeRead, buffer, sizeof buffer)) > 0;)
      writeAll(out, buffer, static_cast<std::size_t>(got));
  }
  writeAll(out, line, std::strlen(line));
  // The same line on standard output, which soak.sh reads for its last line.
  writeAll(STDOUT_FILENO, line, std::strlen(line));
}

}  // namespace corvane::soak
