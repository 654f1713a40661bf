// What the toolkit and the libraries under it say on the side, caught so
// that the soak run can fail the step in which it was said: GLib warnings
// and criticals (Gtk, Gdk, GLib-GObject, ...) through GLib's log handlers,
// and anything that looks like one on standard error. The second catches
// what bypasses the handlers: GLib's structured log calls, and pixman,
// which reports an invalid rectangle with fprintf rather than through GLib.
//
// Standard error is routed through a pipe that a thread of its own copies
// to the real one, line by line, noting the lines that count.
#pragma once

#include <string>
#include <vector>

namespace corvane::soak {

// Installs the handlers and the pipe; once per process, before the toolkit
// starts.
void watchDiagnostics();

// Notes a complaint from elsewhere (a toolkit assertion, a logged error).
void noteDiagnostic(const std::string& text);

// Every warning and critical said since the last call, in order. Whatever
// was written to standard error before the call has been read by then.
std::vector<std::string> takeDiagnostics();

// Gives standard error back to the terminal, after copying what is still
// in the pipe; for the end of the run, so that the sanitizers' reports at
// exit go straight out.
void stopWatchingDiagnostics();

// For a crash handler: copies what is still in the pipe to the real
// standard error and then writes `line`; async-signal-safe.
void flushDiagnosticsAndWrite(const char* line);

}  // namespace corvane::soak
