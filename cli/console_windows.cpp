#include <windows.h>
#include <io.h>
#include <shellapi.h>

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
void prepareStandardStreams() { SetConsoleOutputCP(CP_UTF8); }

bool standardErrorIsTerminal() { return _isatty(2) != 0; }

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
