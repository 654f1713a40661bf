// The process's standard streams and arguments as each system hands them
// over. console_posix.cpp and console_windows.cpp implement it; the build
// picks one.
#pragma once

#include <string>
#include <vector>

namespace corvane::cli {

// Makes the standard streams safe to use before anything is opened: on
// Linux a descriptor the caller closed is taken, so that no file opened
// later lands in its slot; a Windows console is switched to UTF-8 output.
void prepareStandardStreams();

bool standardErrorIsTerminal();

// Whether standard output is a terminal (on Windows a console) rather than
// a pipe, a file or a device.
bool standardOutputIsTerminal();

// The descriptor of standard output.
int standardOutputDescriptor();

// The command line as UTF-8 (on Windows from the wide command line, so that
// any file name arrives whole); the bytes as given elsewhere.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace corvane::cli
