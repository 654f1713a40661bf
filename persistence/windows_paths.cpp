/*
 * Turns UTF-8 paths into the UTF-16 strings Win32 takes, and Win32 error codes into UTF-8
 * messages. A checked path is converted twice: refuseSpecialName tests the name as the caller
 * wrote it, then widePath converts it again and makes it absolute when it is long. No file is
 * opened here, so a name is judged by its text alone.
 */
#include "persistence/windows_paths.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>

#include "persistence/file_io.h"

namespace corvane {

namespace {

constexpr std::size_t kClassicPathLimit = 260;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring_view lastName(std::wstring_view path) {
  const std::size_t end = path.find_last_not_of(L"\\/");
  if (end == std::wstring_view::npos) return {};
  path = path.substr(0, end + 1);
  const std::size_t start = path.find_last_of(L"\\/:");
  return start == std::wstring_view::npos ? path : path.substr(start + 1);
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (also with superscript digits),
// CONIN$ and CONOUT$ name devices in every folder, with any extension and
// trailing blanks.
bool isDeviceName(std::wstring_view name) {
  // The cut is at the first dot, so NUL.tar.gz is tested as NUL; a name without a dot is kept
  // whole.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  std::wstring upper(name);
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  static constexpr std::array<std::wstring_view, 6> kFixed = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(kFixed.begin(), kFixed.end(), upper) != kFixed.end()) return true;
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  const wchar_t digit = upper[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

bool isDeviceNamespace(std::wstring_view path) {
  if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) || !isSeparator(path[3])) return false;
  if (path[2] == L'.') return true;
  // \\?\ is the long form of an ordinary path, unless it leads into the
  // object namespace.
  if (path[2] != L'?') return false;
  std::wstring rest(path.substr(4, 10));
  for (wchar_t& c : rest) c = static_cast<wchar_t>(std::towupper(c));
  return rest.starts_with(L"GLOBALROOT");
}

// Empty both for empty input and for a failed conversion; widePath tells the two apart by looking
// at its input.
std::wstring utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string wideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring longForm(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // The first call counts the terminator and the second does not, so success leaves written below
  // needed. A larger value means the full path grew in between; the path is then kept as given.
  if (written == 0 || written >= needed) return path;
  full.resize(written);
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring widePath(const std::string& path, const std::string& what) {
  std::wstring wide = utf8ToWide(path);
  if (wide.empty() && !path.empty())
    throw FileError(what + " '" + path + "': the name is not valid UTF-8");
  // A path of 247 characters stays as it is; 248 is the first length to be rewritten.
  if (wide.size() >= kClassicPathLimit - 12) return longForm(wide);  // 12: room for an 8.3 name
  return wide;
}

void refuseSpecialName(const std::string& path, const std::string& what) {
  // Not widePath, whose call to GetFullPathNameW may trim a closing dot before it is tested.
  // Invalid UTF-8 gives an empty name, which passes here and is reported by widePath.
  const std::wstring wide = utf8ToWide(path);
  const std::wstring_view name = lastName(wide);
  if (isDeviceNamespace(wide) || isDeviceName(name))
    throw FileError(what + " '" + path + "': it names a device, not a file");
  if (name != L"." && name != L".." && (name.ends_with(L'.') || name.ends_with(L' ')))
    throw FileError(what + " '" + path + "': Windows drops a dot or a space at the end of a file name");
}

std::wstring checkedWidePath(const std::string& path, const std::string& what) {
  refuseSpecialName(path, what);
  return widePath(path, what);
}

bool heldByAnotherProgram(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

std::string systemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address through the cast pointer, hence the
  // LocalFree below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!message.empty() && (std::iswspace(message.back()) || message.back() == L'.')) message.pop_back();
  if (message.empty()) return "system error " + std::to_string(error);
  return wideToUtf8(message);
}

std::string windowsMessage(const std::string& what, const std::string& path, DWORD error) {
  return what + " '" + path + "': " + systemErrorText(error);
}

}  // namespace corvane
