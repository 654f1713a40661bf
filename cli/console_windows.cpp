#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "cli/console.h"

namespace corvane::cli {

namespace {

std::string utf8Of(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminating zero
  return narrow;
}

}  // namespace

// Output is UTF-8 bytes; a console shows them right only in that code page.
// Messages end their lines as on Linux, so that scripts read the same bytes
// from both builds (standard output is written unconverted anyway).
void prepareStandardStreams() {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool standardErrorIsTerminal() { return _isatty(2) != 0; }

// _isatty() also answers yes for NUL and other character devices; only a
// console has a console mode.
bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int standardOutputDescriptor() { return 1; }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int k = 0; k < count; ++k) arguments.push_back(utf8Of(wide[k]));
  LocalFree(wide);
  return arguments;
}

}  // namespace corvane::cli
