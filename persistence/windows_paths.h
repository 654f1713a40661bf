// File names on Windows: the program's UTF-8 paths in the wide form the
// system's own functions take, names Windows treats specially, and the
// system's text for an error.
#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// `path` (UTF-8) as a wide path; one that is too long for the classic
// limit of 260 characters gets the \\?\ form. Throws FileError, naming the
// path with `what`, for bytes that are not UTF-8.
std::wstring widePath(const std::string& path, const std::string& what);

// Throws FileError ("<what> '<path>': it ...") when the path names a device
// (CON, NUL, COM1, aux.txt, \\.\PhysicalDrive0, ...) or its last name ends
// with a dot or a space, which Windows would silently drop.
void refuseSpecialName(const std::string& path, const std::string& what);

// Both: the wide form of a path that names an ordinary file.
std::wstring checkedWidePath(const std::string& path, const std::string& what);

// Whether `error` says another program holds the file open without sharing it.
bool heldByAnotherProgram(DWORD error);

// The system's text for a Win32 error code, without the closing full stop.
std::string systemErrorText(DWORD error);

// "<what> '<path>': <the system's text for error>"
std::string windowsMessage(const std::string& what, const std::string& path, DWORD error = GetLastError());

}  // namespace corvane
