// What the Windows implementations of file access share.
#pragma once

#include <windows.h>

#include <string>

#include "persistence/file_io.h"

namespace corvane {

FileKind fileKindOf(HANDLE file);

// A C runtime descriptor that owns `file` (closed with it); on failure the
// handle is closed and FileError thrown naming `path` with `what`.
int descriptorFor(HANDLE file, int flags, const std::string& what, const std::string& path);

}  // namespace corvane
